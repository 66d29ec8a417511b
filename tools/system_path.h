// System paths as a shell names them. A file is opened through a directory
// handle on its parent and its name inside it, and a directory through a
// handle on itself, so that a ':' in a path is only ever part of a name.
#ifndef VESK_SYSTEM_PATH_H
#define VESK_SYSTEM_PATH_H

#include <veskfs.h>

#include <memory>
#include <string>

namespace vesk {

enum class Kind { kMissing, kFile, kDirectory };

struct DirCloser {
  void operator()(veskfsDirHandle* dir) const { veskfsCloseDir(dir); }
};
using DirPtr = std::unique_ptr<veskfsDirHandle, DirCloser>;

// A handle on the directory that path names ("" and "." are the working
// directory, "C:/" a drive's root); null when it is not a directory.
DirPtr OpenSystemDirectory(const std::string& path);

// Splits a path into the directory that holds its last component and that
// component: "a/b/c.txt" into "a/b/" and "c.txt", "c.txt" into "" (the working
// directory) and "c.txt", "/c.txt" into "/" and "c.txt". False for a root and a
// path that ends in '/', which can only name a directory.
bool SplitSystemPath(const std::string& path, std::string& parent, std::string& name);

Kind KindOfSystemPath(const std::string& path);

// Opens an existing file in one of the library's modes, by its name in its
// parent directory. Null when it cannot.
veskfsFileHandle* OpenSystemFile(const std::string& path, int32_t mode);

// Opens a file for writing, making the directories on the way that are missing:
// the file is opened inside its nearest existing ancestor, never above the
// path's root (an absolute path never falls back to the working directory).
// Null when it cannot, or when the path ends in '/'.
veskfsFileHandle* CreateSystemFile(const std::string& path, int32_t mode);
// The same with the library's open flags (veskfsOpenFileIndir).
veskfsFileHandle* CreateSystemFileWithFlags(const std::string& path, uint32_t flags);

// The path without the '/'s that end it, a root kept whole.
std::string TrimmedSystemPath(const std::string& path);

// The directory above path, without a '/' at its end unless it is a root: "" when
// path is a root or a bare name.
std::string ParentOf(const std::string& path);

}  // namespace vesk

#endif  // VESK_SYSTEM_PATH_H
