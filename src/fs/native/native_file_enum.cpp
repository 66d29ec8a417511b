#include "fs/native/native_file_enum.h"

#include <cstring>
#include <string_view>

#include "core/error.h"
#include "fs/name_array.h"
#include "fs/native/unreachable_directory.h"
#include "os/os_path.h"

namespace veskfs {
NativeFileEnum::NativeFileEnum() {
  std::memset(&current_, 0, sizeof current_);
}

NativeFileEnum::~NativeFileEnum() {
  CloseSearch();
}

void NativeFileEnum::CloseSearch() {
  if (findHandle_ == platform::kNoSearch) return;
  platform::calls().findClose(findHandle_);
  findHandle_ = platform::kNoSearch;
}

bool NativeFileEnum::Init(const char* dirPath, const char* relPath) {
  OsString osPath;
  Utf8ToOs(dirPath, std::strlen(dirPath), osPath);
  if (osPath.empty()) return Fail(ErrorCode::kBadName, false);
  const uint32_t attributes = platform::calls().getFileAttributes(osPath.c_str());
  if (attributes == platform::kInvalidAttributes) {
    SetErrorOfUnreachableDirectory(osPath);
    return false;
  }
  if ((attributes & platform::kDirectoryAttribute) == 0)
    return Fail(ErrorCode::kNotADirectory, false);
  PathString dir(dirPath);
  PathString rel(relPath);
  dirPath_.swap(dir);
  relPath_.swap(rel);
  return true;
}

// A step is one call of the search; only a name that starts with '.' can be
// "." or "..", which are passed over by a further step (at most two). The
// search fills current_ itself: an entry passed over is never read.
bool NativeFileEnum::MoveNext() {
  if (finished_) return false;
  if (findHandle_ == platform::kNoSearch) return StartSearch();
  if (platform::calls().findNext(findHandle_, &current_) != 0) {
    finished_ = true;
    return false;
  }
  if (current_.name[0] == '.' && IsDotOrDotDot()) return MoveNext();
  return true;
}

bool NativeFileEnum::StartSearch() {
  PathString pattern;
  pattern.reserve(dirPath_.size() + 3);
  pattern.append(dirPath_).append("*.*");
  findHandle_ = platform::calls().findFirst(pattern.c_str(), &current_);
  if (findHandle_ == platform::kNoSearch) {
    finished_ = true;
    return false;
  }
  if (current_.name[0] == '.' && IsDotOrDotDot()) return MoveNext();
  return true;
}

bool NativeFileEnum::IsDotOrDotDot() const {
  const platform::Calls& os = platform::calls();
  return os.compareText(current_.name, ".") == 0 || os.compareText(current_.name, "..") == 0;
}

void NativeFileEnum::Reset() {
  CloseSearch();
  std::memset(&current_, 0, sizeof current_);
  finished_ = false;
}

// Outside an entry there is no such entry to name.
bool NativeFileEnum::GetName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  *name = NewNameArray(current_.name, current_.nameBytes);
  return true;
}

bool NativeFileEnum::GetFullName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  *name = NewFullNameArray(relPath_, std::string_view(current_.name, current_.nameBytes),
                           IsDirectory());
  return true;
}

bool NativeFileEnum::IsDirectory() {
  return Positioned() && (current_.attrib & platform::kDirectoryAttribute) != 0;
}

bool NativeFileEnum::GetInfo(FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  FileInfo result;
  if (platform::calls().findInfo(findHandle_, &current_, &result) != 0) {
    SetErrorFromSystem();
    return false;
  }
  *info = result;
  return true;
}

}  // namespace veskfs
