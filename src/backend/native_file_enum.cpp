#include "backend/native_file_enum.h"

#include <cstddef>
#include <cstring>

namespace veskfs {
namespace {

// Makes an entry current: the fields before the name, and the name up to and
// including its NUL (the bytes after it are never read).
void TakeEntry(platform::FindRecord& current, const platform::FindRecord& found) {
  std::memcpy(&current, &found, offsetof(platform::FindRecord, name));
  std::memcpy(current.name, found.name, std::strlen(found.name) + 1);
}

// A new[] array holding length bytes of text and a NUL.
char* NewArray(const char* text, size_t length) {
  char* array = new char[length + 1];
  std::memcpy(array, text, length);
  array[length] = '\0';
  return array;
}

}  // namespace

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
  const uint32_t attributes = platform::calls().getFileAttributes(wide.c_str());
  if (attributes == platform::kInvalidAttributes ||
      (attributes & platform::kDirectoryAttribute) == 0)
    return false;
  PathString dir(dirPath);
  PathString rel(relPath);
  dirPath_.swap(dir);
  relPath_.swap(rel);
  return true;
}

bool NativeFileEnum::MoveNext() {
  const platform::Calls& os = platform::calls();
  // A loop rather than a call per skipped entry: "." and ".." are passed over
  // without touching current_.
  for (;;) {
    if (finished_) return false;
    platform::FindRecord record;
    bool found;
    if (findHandle_ == platform::kNoSearch) {
      PathString pattern;
      pattern.reserve(dirPath_.size() + 3);
      pattern.append(dirPath_).append("*.*");
      findHandle_ = os.findFirst(pattern.c_str(), &record);
      found = findHandle_ != platform::kNoSearch;
    } else {
      found = os.findNext(findHandle_, &record) == 0;
    }
    finished_ = !found;
    if (!found) return false;
    // Only a name that starts with '.' can be one of the two.
    if (record.name[0] == '.' &&
        (os.compareText(record.name, ".") == 0 || os.compareText(record.name, "..") == 0))
      continue;
    TakeEntry(current_, record);
    return true;
  }
}

void NativeFileEnum::Reset() {
  CloseSearch();
  std::memset(&current_, 0, sizeof current_);
  finished_ = false;
}

bool NativeFileEnum::GetName(char** name) {
  if (name == nullptr || !Positioned()) return false;
  *name = NewArray(current_.name, std::strlen(current_.name));
  return true;
}

bool NativeFileEnum::GetFullName(char** name) {
  if (name == nullptr || !Positioned()) return false;
  PathString full;
  full.reserve(relPath_.size() + std::strlen(current_.name) + 1);
  full.append(relPath_).append(current_.name);
  if (IsDirectory() && (full.empty() || full.back() != '/')) full.push_back('/');
  *name = NewArray(full.c_str(), full.size());
  return true;
}

bool NativeFileEnum::IsDirectory() {
  return Positioned() && (current_.attrib & platform::kDirectoryAttribute) != 0;
}

}  // namespace veskfs
