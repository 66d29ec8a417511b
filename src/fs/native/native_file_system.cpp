#include "fs/native/native_file_system.h"

#include <cstring>
#include <memory>

#include "core/error.h"
#include "core/open_mode.h"
#include "fs/native/atomic_file.h"
#include "fs/native/native_file.h"
#include "fs/native/native_file_enum.h"
#include "fs/native/unreachable_directory.h"
#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {

NativeFileSystem* OpenNativeBackend(const char* path, uint32_t linkRules) {
  if (path == nullptr) return Fail<NativeFileSystem*>(ErrorCode::kBadArgument, nullptr);
  size_t length = std::strlen(path);
  if (length > 0 && path[length - 1] == ':') --length;
  return OpenNativeDirectory(path, length, linkRules);
}

NativeFileSystem* OpenNativeDirectory(const char* path, size_t length, uint32_t linkRules) {
  if (length == 0) return Fail<NativeFileSystem*>(ErrorCode::kBadArgument, nullptr);
  PathString text(path, length);
  NormalizeSlashes(text);
  OsString root;
  Utf8ToOs(text.c_str(), text.size(), root);
  if (root.empty()) {
    return Fail<NativeFileSystem*>(ErrorCode::kBadName, nullptr);
  }
  FileType type;
  const ErrorCode reached = platform::Calls().pathType(root.c_str(), &type);
  if (reached != ErrorCode::kNone) {
    SetErrorOfUnreachableDirectory(root, reached);
    return nullptr;
  }
  if (type != FileType::kDirectory)
    return Fail<NativeFileSystem*>(ErrorCode::kNotADirectory, nullptr);
  if (root.back() != '/') root.push_back('/');
  return new NativeFileSystem(std::move(root), linkRules);
}

bool NativeFileSystem::FullPath(const char* path, OsPath& full) const {
  return full.Assign(root_, path, std::strlen(path));
}

bool NativeFileSystem::KeepsLinkRules(const OsPath& full) const {
  if (linkRules_ == 0) return true;
  const ErrorCode broken =
      platform::CheckLinks(root_.c_str(), full.c_str() + root_.size(), linkRules_);
  return broken == ErrorCode::kNone || Fail(broken, false);
}

bool NativeFileSystem::KeepsLinkRules(const char* path) const {
  if (linkRules_ == 0) return true;
  OsPath full;
  if (!FullPath(path, full)) return Fail(ErrorCode::kBadName, false);
  return KeepsLinkRules(full);
}

FileType NativeFileSystem::ConvertedTypeOf(const char* path, size_t bytes) const {
  OsPath full;
  FileType type;
  if (!full.Assign(root_, path, bytes) || !KeepsLinkRules(full) ||
      platform::Calls().pathType(full.c_str(), &type) != ErrorCode::kNone)
    return FileType::kMissing;
  return type;
}

namespace {

// What the OS is asked for to open a file in the mode.
platform::OpenRequest RequestOf(const OpenMode& mode) {
  platform::OpenRequest request;
  request.read = mode.access != OpenAccess::kWrite;
  request.write = mode.writes();
  request.create = mode.creates;
  request.truncate = mode.empties;
  request.append = mode.appends;
  request.exclusive = mode.exclusive;
  return request;
}

}  // namespace

ErrorCode NativeFileSystem::OpenHandle(const platform::PathUnit* full, const OpenMode& mode,
                                       platform::FileHandle* opened, int64_t* size) const {
  // full starts with the root: under link rules the rest is opened beneath it.
  return linkRules_ == 0 ? platform::Calls().openFile(full, RequestOf(mode), opened, size)
                         : platform::OpenBeneath(root_.c_str(), full + root_.size(), linkRules_,
                                                 RequestOf(mode), opened, size);
}

std::unique_ptr<IFile> NativeFileSystem::OpenOnce(const OsPath& full, const OpenMode& mode) const {
  auto file = std::make_unique<NativeFile>(mode.access, mode.appends);
  platform::FileHandle opened = platform::kNoFile;
  int64_t size = -1;
  const ErrorCode refused = OpenHandle(full.c_str(), mode, &opened, &size);
  if (refused != ErrorCode::kNone) return Fail(refused, nullptr);
  file->SetFile(opened, size);
  return file;
}

IFile* NativeFileSystem::CreateFile(const char* path, int32_t number) {
  OpenMode mode;
  if (!DecodeOpenMode(number, &mode)) {  // no such mode: open nothing, make nothing
    return Fail<IFile*>(ErrorCode::kBadArgument, nullptr);
  }
  return OpenFile(path, mode);
}

IFile* NativeFileSystem::OpenFile(const char* path, const OpenMode& mode) {
  OsPath full;
  if (!FullPath(path, full)) return Fail<IFile*>(ErrorCode::kBadName, nullptr);
  // Checked once for the path and every directory the open may make on the
  // way: a directory that does not exist yet is no link.
  if (!KeepsLinkRules(full)) return nullptr;
  const ErrorOnEntry entry;  // the first open may fail for a directory still to make
  std::unique_ptr<IFile> file = mode.atomic ? OpenAtomic(full, mode) : OpenOnce(full, mode);
  if (!file && mode.makesDirectories) file = MakeDirectoriesAndOpen(full, mode);
  return entry.Kept(file.release());
}

// The temporary is made new (a stale one, left by a crash, removed first), and
// the target is asked about only to refuse a directory: a missing one is made
// by the commit.
std::unique_ptr<IFile> NativeFileSystem::OpenAtomic(const OsPath& full,
                                                    const OpenMode& mode) const {
  FileType type = FileType::kMissing;
  if (platform::Calls().pathType(full.c_str(), &type) == ErrorCode::kNone &&
      type == FileType::kDirectory)
    return Fail(ErrorCode::kIsADirectory, nullptr);
  OsString temporary = TemporaryName(full.c_str(), full.size());
  platform::Calls().removeFile(temporary.c_str());
  OpenMode fresh = mode;
  fresh.creates = fresh.empties = fresh.exclusive = true;
  fresh.atomic = false;
  auto file = std::make_unique<NativeFile>(fresh.access, false);
  platform::FileHandle opened = platform::kNoFile;
  int64_t size = -1;
  // Beside the target, so opened under the root's link rules as it would be.
  const ErrorCode refused = OpenHandle(temporary.c_str(), fresh, &opened, &size);
  if (refused != ErrorCode::kNone) return Fail(refused, nullptr);
  file->SetFile(opened, size);
  return std::make_unique<AtomicFile>(std::move(file), std::move(temporary),
                                      OsString(full.c_str(), full.size()));
}

std::unique_ptr<IFile> NativeFileSystem::MakeDirectoriesAndOpen(const OsPath& full,
                                                                const OpenMode& mode) const {
  // Make every ancestor the relative part names, shortest first, then try once
  // more. A directory that cannot be made (it exists, access is denied) does
  // not stop the scan.
  const platform::Syscalls& os = platform::Calls();
  OsString prefix;
  prefix.reserve(full.size());
  for (size_t i = root_.size(); i < full.size(); ++i) {
    if (full.c_str()[i] != '/') continue;
    prefix.assign(full.c_str(), i + 1);
    os.createDirectory(prefix.c_str());
  }
  return mode.atomic ? OpenAtomic(full, mode) : OpenOnce(full, mode);
}

IFileEnum* NativeFileSystem::CreateEnum(const char* path) {
  PathString directory;
  OsToUtf8(root_.c_str(), root_.size(), directory);
  // The root is never empty: an empty text means it could not be converted, and
  // the path alone would walk a directory below the current one.
  if (directory.empty()) return Fail<IFileEnum*>(ErrorCode::kBadName, nullptr);
  directory.append(path);
  if (linkRules_ != 0) {
    // The directory listed, not the start of names after it.
    const char* slash = std::strrchr(path, '/');
    const PathString listed(path, slash == nullptr ? 0 : slash - path + 1);
    if (!KeepsLinkRules(listed.c_str())) return nullptr;
  }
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
  if (!KeepsLinkRules(full)) return false;
  FileInfo result;
  const ErrorCode failed = platform::Calls().statPath(full.c_str(), &result);
  if (failed != ErrorCode::kNone) return Fail(failed, false);
  *info = result;
  return true;
}

bool NativeFileSystem::StampDirectory(const char* path, platform::DirectoryStamp* stamp) {
  OsPath full;
  return linkRules_ == 0 && FullPath(path, full) &&
         platform::Calls().directoryStamp(full.c_str(), stamp) == ErrorCode::kNone;
}

bool NativeFileSystem::ListDirectory(const char* path, platform::DirectoryStamp* stamp,
                                     platform::ListedNameVisitor visit, void* context) {
  OsPath full;
  return linkRules_ == 0 && FullPath(path, full) &&
         platform::Calls().listDirectory(full.c_str(), stamp, visit, context) == ErrorCode::kNone;
}

}  // namespace veskfs
