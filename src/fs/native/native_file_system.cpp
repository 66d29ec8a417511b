#include "fs/native/native_file_system.h"

#include <cstring>
#include <memory>

#include "core/error.h"
#include "fs/native/native_file.h"
#include "fs/native/native_file_enum.h"
#include "fs/native/native_read_file.h"
#include "fs/native/unreachable_directory.h"
#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {
namespace {

using platform::kDirectoryAttribute;
using platform::kInvalidAttributes;

using Access = NativeFile::Access;

struct OpenMode {
  const char16_t* text;
  Access access;
  bool appends;
};

// Indexed by the mode's low three bits; 6 and 7 name no mode.
constexpr OpenMode kOpenModes[8] = {
    {u"rb", Access::kRead, false},       {u"wb", Access::kWrite, false},
    {u"ab", Access::kWrite, true},       {u"rb+", Access::kReadWrite, false},
    {u"wb+", Access::kReadWrite, false}, {u"ab+", Access::kReadWrite, true},
    {nullptr, Access::kRead, false},     {nullptr, Access::kRead, false},
};

bool IsDirectory(uint32_t attributes) {
  return attributes != kInvalidAttributes && (attributes & kDirectoryAttribute) != 0;
}

}  // namespace

NativeFileSystem* OpenNativeBackend(const char* path) {
  if (path == nullptr || path[0] == '\0')
    return Fail<NativeFileSystem*>(ErrorCode::kBadArgument, nullptr);
  size_t length = std::strlen(path);
  if (path[length - 1] == ':') --length;  // a directory part cut at ':' keeps it
  PathString text(path, length);
  NormalizeSlashes(text);
  OsString root;
  Utf8ToOs(text.c_str(), text.size(), root);
  if (root.empty()) {
    return Fail<NativeFileSystem*>(length == 0 ? ErrorCode::kBadArgument : ErrorCode::kBadName,
                                   nullptr);
  }
  const uint32_t attributes = platform::calls().getFileAttributes(root.c_str());
  if (attributes == kInvalidAttributes) {
    SetErrorOfUnreachableDirectory(root);
    return nullptr;
  }
  if (!IsDirectory(attributes)) return Fail<NativeFileSystem*>(ErrorCode::kNotADirectory, nullptr);
  if (root.back() != '/') root.push_back('/');
  return new NativeFileSystem(std::move(root));
}

bool NativeFileSystem::FullPath(const char* path, OsPath& full) const {
  return full.Assign(root_, path, std::strlen(path));
}

uint32_t NativeFileSystem::ConvertedAttributes(const char* path, size_t bytes) const {
  OsPath full;
  return full.Assign(root_, path, bytes) ? platform::calls().getFileAttributes(full.c_str())
                                         : kInvalidAttributes;
}

namespace {

// One open of the full path in the mode: a file opened for reading only is
// read through the library's own buffer, any other through a runtime stream.
// Null, the thread's last error set, when the OS refused it.
std::unique_ptr<IFile> OpenOnce(const platform::PathUnit* full, const OpenMode& entry) {
  const platform::Calls& os = platform::calls();
  if (entry.access == Access::kRead) {
    auto file = std::make_unique<NativeReadFile>();
    int64_t size = -1;
    const platform::FileHandle opened = os.openRead(full, &size);
    file->SetFile(opened, size);
    if (file->HasFile()) return file;
  } else {
    auto file = std::make_unique<NativeFile>(entry.access, entry.appends);
    file->SetStream(os.openStream(full, entry.text));
    if (file->HasStream()) return file;
  }
  SetErrorFromSystem();
  return nullptr;
}

}  // namespace

// A negative mode is not taken by its low three bits: -4 would be "wb+" and
// empty the file.
IFile* NativeFileSystem::CreateFile(const char* path, int32_t mode) {
  if (mode < 0) return Fail<IFile*>(ErrorCode::kBadArgument, nullptr);
  const OpenMode& entry = kOpenModes[static_cast<uint32_t>(mode) & 7u];
  if (entry.text == nullptr) {  // no such mode: open nothing, make nothing
    return Fail<IFile*>(ErrorCode::kBadArgument, nullptr);
  }
  OsPath full;
  if (!FullPath(path, full)) return Fail<IFile*>(ErrorCode::kBadName, nullptr);
  std::unique_ptr<IFile> file = OpenOnce(full.c_str(), entry);
  if (file || mode == 0 || mode == 3) return file.release();

  // Make every ancestor the relative part names, shortest first, then try once
  // more. A directory that cannot be made (it exists, access is denied) does
  // not stop the scan.
  const platform::Calls& os = platform::calls();
  OsString prefix;
  prefix.reserve(full.size());
  for (size_t i = root_.size(); i < full.size(); ++i) {
    if (full.c_str()[i] != '/') continue;
    prefix.assign(full.c_str(), i + 1);
    os.createDirectory(prefix.c_str());
  }
  return OpenOnce(full.c_str(), entry).release();
}

IFileEnum* NativeFileSystem::CreateEnum(const char* path) {
  PathString directory;
  OsToUtf8(root_.c_str(), root_.size(), directory);
  // The root is never empty: an empty text means it could not be converted, and
  // the path alone would walk a directory below the current one.
  if (directory.empty()) return Fail<IFileEnum*>(ErrorCode::kBadName, nullptr);
  directory.append(path);
  auto enumerator = std::make_unique<NativeFileEnum>();
  if (!enumerator->Init(directory.c_str(), path)) return nullptr;
  return enumerator.release();
}

bool NativeFileSystem::IsFileExist(const char* path, uint8_t* exists) {
  return IsFileExist(path, std::strlen(path), exists);
}

bool NativeFileSystem::IsDirectoryExist(const char* path, uint8_t* exists) {
  return IsDirectoryExist(path, std::strlen(path), exists);
}

bool NativeFileSystem::Stat(const char* path, FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  OsPath full;
  if (!FullPath(path, full)) return Fail(ErrorCode::kBadName, false);
  FileInfo result;
  if (platform::calls().statPath(full.c_str(), &result) != 0) {
    SetErrorFromSystem();
    return false;
  }
  *info = result;
  return true;
}

}  // namespace veskfs
