// RangeEnum: the entries of one directory of an archive, a range of the
// archive's index, in the index's order. It shares the index, so it outlives
// the file system that made it. Listing says what the index holds at place i:
//
//   struct Listing {
//     static std::string_view Name(const Index&, size_t i);  // the last part
//     static bool IsDirectory(const Index&, size_t i);
//     static FileInfo Info(const Index&, size_t i);
//   };
#ifndef VESKFS_FS_RANGE_ENUM_H
#define VESKFS_FS_RANGE_ENUM_H

#include <cstddef>
#include <memory>
#include <string_view>

#include "core/error.h"
#include "core/text.h"
#include "fs/file_system.h"
#include "fs/name_array.h"

namespace veskfs {

// The path of a listing as a directory of the OS reads one: the directory up
// to its last '/' and the start of the names wanted after it ("docs" walks
// the names of the top that start with "docs").
inline void SplitListingPath(std::string_view path, std::string_view* dir,
                             std::string_view* prefix) {
  const size_t slash = path.rfind('/');
  *dir = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  *prefix = slash == std::string_view::npos ? path : path.substr(slash + 1);
}

template <typename Index, typename Listing>
class RangeEnum final : public IFileEnum {
 public:
  // Walks index entries [first, last); relPath is put in front of every full
  // name.
  RangeEnum(std::shared_ptr<const Index> index, size_t first, size_t last, PathString relPath)
      : index_(std::move(index)), first_(first), last_(last), relPath_(std::move(relPath)) {}

  bool MoveNext() override {
    if (!started_) {
      started_ = true;
      current_ = first_;
    } else if (current_ < last_) {
      ++current_;
    }
    return current_ < last_;
  }

  void Reset() override { started_ = false; }

  // Outside an entry there is no such entry to name.
  bool GetName(char** name) override {
    if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
    if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
    const std::string_view leaf = Listing::Name(*index_, current_);
    *name = NewNameArray(leaf.data(), leaf.size());
    return true;
  }

  bool GetFullName(char** name) override {
    if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
    if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
    *name = NewFullNameArray(relPath_, Listing::Name(*index_, current_),
                             Listing::IsDirectory(*index_, current_));
    return true;
  }

  bool IsDirectory() override { return Positioned() && Listing::IsDirectory(*index_, current_); }

  bool GetInfo(FileInfo* info) override {
    if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
    if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
    *info = Listing::Info(*index_, current_);
    return true;
  }

 private:
  // On an entry: after a MoveNext that returned true.
  bool Positioned() const { return started_ && current_ < last_; }

  const std::shared_ptr<const Index> index_;
  const size_t first_;
  const size_t last_;
  const PathString relPath_;
  bool started_ = false;
  size_t current_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_RANGE_ENUM_H
