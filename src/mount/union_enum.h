// UnionEnum: the entries of one directory as several roots list it, each name
// once, in the order the roots and their listings give them.
#ifndef VESKFS_MOUNT_UNION_ENUM_H
#define VESKFS_MOUNT_UNION_ENUM_H

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_info.h"
#include "core/text.h"
#include "fs/file_system.h"

namespace veskfs {

class UnionEnum final : public IFileEnum {
 public:
  // fullPrefix goes in front of every full name. foldCase: names that fold
  // alike are one name (a case-insensitive mount), listed as first met.
  UnionEnum(std::string_view fullPrefix, bool foldCase)
      : fullPrefix_(fullPrefix), foldCase_(foldCase) {}

  // Takes every entry of entries that no earlier listing gave: a name met
  // again keeps the kind it was first met with. readOnly: the entries are of a
  // read-only root.
  void Add(IFileEnum& entries, bool readOnly);
  // Takes one directory no root lists (a directory on the way to a mount
  // point), with what info tells of it, unless an earlier listing gave the
  // name.
  void AddDirectory(std::string_view name, const FileInfo& info);

  bool MoveNext() override;
  void Reset() override;
  bool GetName(char** name) override;
  bool GetFullName(char** name) override;
  bool IsDirectory() override;
  // What the root's listing told of the entry when it was taken, with the
  // read-only bit set for an entry of a read-only root.
  bool GetInfo(FileInfo* info) override;

 private:
  struct Entry {
    PathString name;
    bool directory;
    bool hasInfo;
    FileInfo info;
  };
  // Whether name is met for the first time (and from now on counts as met).
  bool FirstMeeting(std::string_view name);
  bool Positioned() const { return started_ && at_ < entries_.size(); }

  PathString fullPrefix_;
  std::vector<Entry> entries_;
  bool foldCase_;
  std::set<PathString, std::less<>> seen_;
  std::set<std::u32string> seenFolded_;
  size_t at_ = 0;
  bool started_ = false;
};

}  // namespace veskfs

#endif  // VESKFS_MOUNT_UNION_ENUM_H
