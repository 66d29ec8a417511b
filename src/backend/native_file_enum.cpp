#include "backend/native_file_enum.h"

#include <cstring>

#include "backend/error.h"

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
  WideString wide;
  Utf8ToWide(dirPath, std::strlen(dirPath), wide);
  if (wide.empty()) return Fail(ErrorCode::kBadName, false);
  const uint32_t attributes = platform::calls().getFileAttributes(wide.c_str());
  if (attributes == platform::kInvalidAttributes) {
    SetErrorFromSystem();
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

bool NativeFileEnum::MoveNext() {
  const platform::Calls& os = platform::calls();
  // A loop rather than a call per skipped entry. The search fills current_
  // itself: an entry "." or ".." left there is never read, since either a later
  // step overwrites it or the walk has finished, and no accessor answers then.
  for (;;) {
    if (finished_) return false;
    bool found;
    if (findHandle_ == platform::kNoSearch) {
      PathString pattern;
      pattern.reserve(dirPath_.size() + 3);
      pattern.append(dirPath_).append("*.*");
      findHandle_ = os.findFirst(pattern.c_str(), &current_);
      found = findHandle_ != platform::kNoSearch;
    } else {
      found = os.findNext(findHandle_, &current_) == 0;
    }
    finished_ = !found;
    if (!found) return false;
    // Only a name that starts with '.' can be one of the two.
    if (current_.name[0] == '.' &&
        (os.compareText(current_.name, ".") == 0 || os.compareText(current_.name, "..") == 0))
      continue;
    return true;
  }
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
  *name = NewTextArray(current_.name, std::strlen(current_.name));
  return true;
}

bool NativeFileEnum::GetFullName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  PathString full;
  full.reserve(relPath_.size() + std::strlen(current_.name) + 1);
  full.append(relPath_).append(current_.name);
  if (IsDirectory() && (full.empty() || full.back() != '/')) full.push_back('/');
  *name = NewTextArray(full.c_str(), full.size());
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
