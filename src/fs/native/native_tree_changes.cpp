// The native file system's changes to its tree: removing, renaming, making
// directories. Each path is converted and checked against the link rules
// as an open checks it, then handed to one call of the platform table.
#include "core/error.h"
#include "fs/native/native_file_system.h"
#include "os/directory_path.h"
#include "os/os.h"

namespace veskfs {
namespace {

FileType TypeAt(const platform::PathUnit* path) {
  FileType type;
  return platform::Calls().pathType(path, &type) == ErrorCode::kNone ? type : FileType::kMissing;
}

}  // namespace

bool NativeFileSystem::Remove(const char* path) {
  OsPath full;
  if (!FullPath(path, full)) return Fail(ErrorCode::kBadName, false);
  if (!KeepsLinkRules(full)) return false;
  const platform::Syscalls& os = platform::Calls();
  ErrorCode removed = os.removeFile(full.c_str());
  if (removed == ErrorCode::kIsADirectory) removed = os.removeDirectory(full.c_str());
  return removed == ErrorCode::kNone || Fail(removed, false);
}

bool NativeFileSystem::Rename(const char* from, const char* to) {
  OsPath source, target;
  if (!FullPath(from, source) || !FullPath(to, target)) return Fail(ErrorCode::kBadName, false);
  if (!KeepsLinkRules(source) || !KeepsLinkRules(target)) return false;
  // POSIX would put a directory in place of an empty one, Windows would not:
  // neither does it here.
  const FileType existing = TypeAt(target.c_str());
  if (existing != FileType::kMissing) {
    const bool directory = TypeAt(source.c_str()) == FileType::kDirectory;
    if (existing == FileType::kDirectory)
      return Fail(directory ? ErrorCode::kExists : ErrorCode::kIsADirectory, false);
    if (directory) return Fail(ErrorCode::kNotADirectory, false);
  }
  const ErrorCode renamed = platform::Calls().renameEntry(source.c_str(), target.c_str());
  return renamed == ErrorCode::kNone || Fail(renamed, false);
}

bool NativeFileSystem::MakeDirectories(const char* path) {
  OsPath full;
  if (!FullPath(path, full)) return Fail(ErrorCode::kBadName, false);
  if (!KeepsLinkRules(full)) return false;
  const ErrorCode made = MakeDirectoryPath(OsString(full.c_str(), full.size()), root_.size());
  return made == ErrorCode::kNone || Fail(made, false);
}

}  // namespace veskfs
