#include "fs/native/native_file_enum.h"

#include <cstring>
#include <string_view>

#include "core/error.h"
#include "fs/name_array.h"
#include "fs/native/unreachable_directory.h"
#include "os/os_path.h"

namespace veskfs {
NativeFileEnum::NativeFileEnum() {
  ForgetEntry();
}

void NativeFileEnum::ForgetEntry() {
  current_.isDirectory = false;
  current_.nameBytes = 0;
  current_.name = "";
}

NativeFileEnum::~NativeFileEnum() {
  CloseSearch();
}

void NativeFileEnum::CloseSearch() {
  if (findHandle_ == platform::kNoSearch) return;
  platform::Calls().findClose(findHandle_);
  findHandle_ = platform::kNoSearch;
}

bool NativeFileEnum::Init(const char* dirPath, const char* relPath) {
  OsString osPath;
  Utf8ToOs(dirPath, std::strlen(dirPath), osPath);
  if (osPath.empty()) return Fail(ErrorCode::kBadName, false);
  FileType type;
  const ErrorCode reached = platform::Calls().pathType(osPath.c_str(), &type);
  if (reached != ErrorCode::kNone) {
    SetErrorOfUnreachableDirectory(osPath, reached);
    return false;
  }
  if (type != FileType::kDirectory) return Fail(ErrorCode::kNotADirectory, false);
  // The search lists the directory up to dirPath's last '/', and in it the
  // names that begin with what follows (all of them when dirPath ends in '/').
  const char* slash = std::strrchr(dirPath, '/');
  const size_t cut = slash != nullptr ? static_cast<size_t>(slash - dirPath) + 1 : 0;
  PathString dir(dirPath, cut);
  PathString prefix(dirPath + cut);
  PathString rel(relPath);
  searchDirectory_.swap(dir);
  namePrefix_.swap(prefix);
  relPath_.swap(rel);
  return true;
}

// A step is one call of the search; only a name that starts with '.' can be
// "." or "..", which are passed over by a further step (at most two). The
// search fills current_ itself: an entry passed over is never read.
bool NativeFileEnum::MoveNext() {
  if (finished_) return false;
  if (findHandle_ == platform::kNoSearch) return StartSearch();
  if (!platform::Calls().findNext(findHandle_, &current_)) {
    finished_ = true;
    return false;
  }
  if (current_.name[0] == '.' && IsDotOrDotDot()) return MoveNext();
  return true;
}

bool NativeFileEnum::StartSearch() {
  findHandle_ =
      platform::Calls().findFirst(searchDirectory_.c_str(), namePrefix_.c_str(), &current_);
  if (findHandle_ == platform::kNoSearch) {
    finished_ = true;
    return false;
  }
  if (current_.name[0] == '.' && IsDotOrDotDot()) return MoveNext();
  return true;
}

bool NativeFileEnum::IsDotOrDotDot() const {
  return std::strcmp(current_.name, ".") == 0 || std::strcmp(current_.name, "..") == 0;
}

void NativeFileEnum::Reset() {
  CloseSearch();
  ForgetEntry();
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
  return Positioned() && current_.isDirectory;
}

bool NativeFileEnum::GetInfo(FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  FileInfo result;
  const ErrorCode failed = platform::Calls().findInfo(findHandle_, &current_, &result);
  if (failed != ErrorCode::kNone) return Fail(failed, false);
  *info = result;
  return true;
}

}  // namespace veskfs
