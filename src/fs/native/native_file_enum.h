// NativeFileEnum: walks one directory with the platform's directory search,
// one entry a step, passing over "." and "..".
#ifndef VESKFS_FS_NATIVE_NATIVE_FILE_ENUM_H
#define VESKFS_FS_NATIVE_NATIVE_FILE_ENUM_H

#include "core/text.h"
#include "fs/file_system.h"
#include "os/os.h"

namespace veskfs {

class NativeFileEnum final : public IFileEnum {
 public:
  NativeFileEnum();
  NativeFileEnum(const NativeFileEnum&) = delete;
  NativeFileEnum& operator=(const NativeFileEnum&) = delete;
  ~NativeFileEnum() override;

  // dirPath: the directory to search (a root ending in '/' followed directly by
  // relPath); relPath is put in front of every full name. False, storing
  // nothing, unless dirPath names an existing directory.
  bool Init(const char* dirPath, const char* relPath);

  bool MoveNext() override;
  void Reset() override;
  bool GetName(char** name) override;
  bool GetFullName(char** name) override;
  bool IsDirectory() override;
  bool GetInfo(FileInfo* info) override;

 private:
  bool Positioned() const { return !finished_ && findHandle_ != platform::kNoSearch; }
  void CloseSearch();
  // Leaves no entry in current_ (its large name buffer is not cleared).
  void ForgetEntry();
  // The first step: opens the search.
  bool StartSearch();
  // Whether the current entry is "." or ".." (apart: seldom asked).
  [[gnu::noinline]] bool IsDotOrDotDot() const;

  PathString searchDirectory_;  // ends in '/', or "" for the current directory
  PathString namePrefix_;       // the start of the names listed
  PathString relPath_;
  bool finished_ = false;
  platform::FindRecord current_;
  platform::FindHandle findHandle_ = platform::kNoSearch;
};

}  // namespace veskfs

#endif  // VESKFS_FS_NATIVE_NATIVE_FILE_ENUM_H
