// NativeFileSystem: a directory of the host file system, in which paths are
// opened, enumerated and tested. Made only by OpenNativeBackend.
#ifndef VESKFS_FS_NATIVE_NATIVE_FILE_SYSTEM_H
#define VESKFS_FS_NATIVE_NATIVE_FILE_SYSTEM_H

#include <cstring>
#include <memory>
#include <type_traits>

#include "core/error.h"
#include "core/open_mode.h"
#include "core/text.h"
#include "fs/file_system.h"
#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {

class NativeFileSystem;

// A new file system rooted at the length bytes of path (UTF-8) as they are,
// or null, the reason set, unless they name an existing directory. linkRules
// (platform::kStayBeneath, kNoLinks) are kept by every path the file system
// hands the OS: one that breaks them fails with "permission denied", and a
// test of its existence finds nothing.
NativeFileSystem* OpenNativeDirectory(const char* path, size_t length, uint32_t linkRules = 0);
// As OpenNativeDirectory, for the directory part of a split path (NUL-
// terminated; may be null): a directory part cut at ':' keeps its ':', which
// is no part of the directory's name, so one trailing ':' is left out
// ("DIR/data:" opens "DIR/data").
NativeFileSystem* OpenNativeBackend(const char* path, uint32_t linkRules = 0);

class NativeFileSystem final : public IFileSystem {
 public:
  // root: in the OS's form, '/' separators, ending in '/'. Kept as given: a
  // relative root is resolved by the OS at each use.
  NativeFileSystem(OsString root, uint32_t linkRules)
      : root_(std::move(root)), linkRules_(linkRules) {}

  IFile* CreateFile(const char* path, int32_t mode) override;
  IFile* OpenFile(const char* path, const OpenMode& mode) override;
  IFileEnum* CreateEnum(const char* path) override;
  bool IsFileExist(const char* path, uint8_t* exists) override;
  bool IsDirectoryExist(const char* path, uint8_t* exists) override;
  bool Stat(const char* path, FileInfo* info) override;
  FileType EntryType(const char* path) override { return TypeOf(path, std::strlen(path)); }
  // Not with link rules: a listing remembered there would answer for a
  // directory that a link may since lead somewhere else to.
  bool StampDirectory(const char* path, platform::DirectoryStamp* stamp) override;
  bool ListDirectory(const char* path, platform::DirectoryStamp* stamp,
                     platform::ListedNameVisitor visit, void* context) override;

  const OsString& root() const { return root_; }

  // Changing the tree (native_tree_changes.cpp). Each path is relative, not
  // empty, without a '/' at its end, and keeps the link rules; on failure the
  // reason is set and nothing is changed.
  //
  // Removes the file (a link itself, not what it leads to), or the empty
  // directory, at path.
  bool Remove(const char* path);
  // Renames from to to, replacing a file at to in one step where the OS can.
  // The same on every OS: a directory at to is never replaced (exists, when
  // from is a directory too; else is a directory), nor is a file by a
  // directory (not a directory); to's directory must exist.
  bool Rename(const char* from, const char* to);
  // Makes the directory at path with every missing one above it; true when
  // path is a directory afterwards, made now or there before.
  bool MakeDirectories(const char* path);

  // Whether path (UTF-8, relative) keeps the link rules, as every operation
  // checks it; false, the last error set, when it does not or cannot be
  // converted. True at once without rules.
  bool KeepsLinkRules(const char* path) const;

  // IsFileExist and IsDirectoryExist on text already measured (bytes long,
  // path[bytes] its NUL). Inline, with TypeOf below, so that the existence
  // tests of a directory handle make the system call from the exported
  // function's own frame: after a system call on a machine that mitigates
  // speculation, every return on the way back to the host is mispredicted, and
  // one frame fewer is measurable (bench/RESULTS.md, W4).
  bool IsFileExist(const char* path, size_t bytes, uint8_t* exists) const {
    return TestExistence(path, bytes, false, exists);
  }
  bool IsDirectoryExist(const char* path, size_t bytes, uint8_t* exists) const {
    return TestExistence(path, bytes, true, exists);
  }

 private:
  // Where the OS takes a path's bytes as they are (Utf8ToOs would only copy
  // them), a short path is the root and the text copied into a buffer of the
  // caller's frame; anything else (a conversion, a long path) goes through
  // OsPath out of line.
  static constexpr size_t kShortPath = 256;

  // What the entry at measured path is: kMissing when there is none, it
  // cannot be reached, or path cannot be converted. (A template only so that
  // the copy is not compiled where a path unit is not a byte.)
  template <typename Unit = platform::PathUnit>
  FileType TypeOf(const char* path, size_t bytes) const {
    if (linkRules_ != 0) return ConvertedTypeOf(path, bytes);
    if constexpr (std::is_same_v<Unit, char>) {
      // Both lengths are of text in memory (each below PTRDIFF_MAX): the sum
      // cannot wrap.
      if (root_.size() + bytes >= kShortPath) return ConvertedTypeOf(path, bytes);
      char full[kShortPath];
      std::memcpy(full, root_.data(), root_.size());
      std::memcpy(full + root_.size(), path, bytes + 1);
      FileType type;
      return platform::Calls().pathType(full, &type) == ErrorCode::kNone ? type
                                                                         : FileType::kMissing;
    } else {
      return ConvertedTypeOf(path, bytes);
    }
  }
  FileType ConvertedTypeOf(const char* path, size_t bytes) const;

  // *exists: whether path names an entry that is a directory or, for
  // directory false, one that is not. A null exists has nowhere to put the
  // answer: no answer is given.
  bool TestExistence(const char* path, size_t bytes, bool directory, uint8_t* exists) const {
    if (exists == nullptr) return Fail(ErrorCode::kBadArgument, false);
    const FileType type = TypeOf(path, bytes);
    *exists = type != FileType::kMissing && (type == FileType::kDirectory) == directory ? 1 : 0;
    return true;
  }

  // The root followed directly by the OS's form of path. False when path
  // cannot be converted: the root alone would name another place.
  bool FullPath(const char* path, OsPath& full) const;
  // Whether the converted full path keeps the link rules; false, "permission
  // denied" set, when it breaks them.
  bool KeepsLinkRules(const OsPath& full) const;
  // The OS's open of full (which starts with the root) as mode asks; with
  // link rules, the open itself keeps them (the OS's openBeneath), so that a
  // link put in place after the check cannot lead it out.
  ErrorCode OpenHandle(const platform::PathUnit* full, const OpenMode& mode,
                       platform::FileHandle* opened, int64_t* size) const;
  // One open of the full path in the mode, read and written through the
  // library's own buffer (OpenHandle). Null, the thread's last error set,
  // when the OS refused it.
  std::unique_ptr<IFile> OpenOnce(const OsPath& full, const OpenMode& mode) const;
  // After a writing open failed: every ancestor the relative part names made,
  // shortest first, and the open tried once more.
  std::unique_ptr<IFile> MakeDirectoriesAndOpen(const OsPath& full, const OpenMode& mode) const;
  // An open with OpenMode::atomic: a new temporary beside full (opened as
  // OpenHandle opens), which replaces full when the file is closed.
  std::unique_ptr<IFile> OpenAtomic(const OsPath& full, const OpenMode& mode) const;

  const OsString root_;
  const uint32_t linkRules_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_NATIVE_NATIVE_FILE_SYSTEM_H
