/*
 * Turns path text into library handles by splitting off the last component and opening the
 * directory before it. The split drives the kind test, the plain open and the creating open, which
 * climbs towards the root until a directory opens. Directory handles are closed on return, while a
 * file handle passes to the caller, who must close it.
 */
#include "system_path.h"

#include "mounts.h"
#include "os.h"

namespace vesk {
namespace {

// The text to hand veskfsOpenDir for a directory: never ending in ':' (the
// library would drop it), so it always ends in '/'.
std::string DirectoryText(const std::string& slashed) {
  // A bare name splits into an empty parent, which has to open as the working directory.
  if (slashed.empty()) return "./";
  const size_t root = RootLength(slashed);
  // "C:" alone is the working directory on drive C.
  if (root == slashed.size() && slashed.back() == ':') return slashed + "./";
  return slashed.back() == '/' ? slashed : slashed + "/";
}

}  // namespace

DirPtr OpenSystemDirectory(const std::string& path) {
  return DirPtr(veskfsOpenDir(DirectoryText(Slashed(path)).c_str()));
}

std::string TrimmedSystemPath(const std::string& path) {
  std::string text = Slashed(path);
  // Stopping at the root keeps "/" from shrinking to "", which would mean the working directory.
  const size_t root = RootLength(text);
  while (text.size() > root && text.back() == '/') text.pop_back();
  return text;
}

bool SplitSystemPath(const std::string& path, std::string& parent, std::string& name) {
  const std::string text = Slashed(path);
  const size_t root = RootLength(text);
  if (text.size() <= root || text.back() == '/') return false;
  const size_t cut = text.rfind('/');
  // The name never starts inside the root, even if the last '/' belongs to it. In "a/b/c.txt" that
  // '/' is at 3, so the name starts at 4.
  const size_t at = cut == std::string::npos || cut < root ? root : cut + 1;
  parent = text.substr(0, at);
  name = text.substr(at);
  return true;
}

std::string ParentOf(const std::string& path) {
  std::string parent;
  std::string name;
  // The path is trimmed first because a split refuses a '/' at the end: "a/b/" becomes "a/b",
  // splits into "a/" and "b", and gives "a".
  return SplitSystemPath(TrimmedSystemPath(path), parent, name) ? TrimmedSystemPath(parent)
                                                                : std::string();
}

Kind KindOfSystemPath(const std::string& path) {
  if (path.empty()) return Kind::kMissing;
  std::string parent;
  std::string name;
  // Such text can only name a directory, so a file named with a '/' at its end counts as missing.
  if (!SplitSystemPath(path, parent, name))
    return OpenSystemDirectory(path) ? Kind::kDirectory : Kind::kMissing;
  const DirPtr dir = OpenSystemDirectory(parent);
  if (!dir) return Kind::kMissing;
  veskfsBool exists = 0;
  // A query that fails counts as a no, so kMissing can also mean that the library could not tell.
  if (veskfsIsDirectoryExist(dir.get(), name.c_str(), &exists) && exists) return Kind::kDirectory;
  exists = 0;
  if (veskfsIsFileExist(dir.get(), name.c_str(), &exists) && exists) return Kind::kFile;
  return Kind::kMissing;
}

veskfsFileHandle* OpenSystemFile(const std::string& path, int32_t mode) {
  std::string parent;
  std::string name;
  if (!SplitSystemPath(path, parent, name)) return nullptr;
  const DirPtr dir = OpenSystemDirectory(parent);
  return dir ? veskfsCreateFileIndir(dir.get(), name.c_str(), mode) : nullptr;
}

namespace {

// Opens rest inside the nearest existing ancestor of path's directory, with
// open(handle, rest).
template <typename Open>
veskfsFileHandle* OpenInNearestDirectory(const std::string& path, Open&& open) {
  std::string dir;
  std::string rest;
  if (!SplitSystemPath(path, dir, rest)) return nullptr;
  const size_t root = RootLength(dir);
  for (;;) {
    // The first directory that opens decides: if the file cannot be opened in it, the result is
    // null and no higher one is tried.
    if (const DirPtr handle = OpenSystemDirectory(dir)) return open(handle.get(), rest.c_str());
    std::string above;
    std::string component;
    // At the root (or the working directory) there is nothing further up.
    if (dir.size() <= root || !SplitSystemPath(TrimmedSystemPath(dir), above, component))
      return nullptr;
    // With only "a" existing, "a/b/c.txt" starts as "a/b/" and "c.txt", then becomes "a/" and
    // "b/c.txt", leaving b for the library to make.
    rest = component + "/" + rest;
    dir = above;
  }
}

}  // namespace

veskfsFileHandle* CreateSystemFile(const std::string& path, int32_t mode) {
  return OpenInNearestDirectory(path, [mode](veskfsDirHandle* dir, const char* rest) {
    return veskfsCreateFileIndir(dir, rest, mode);
  });
}

veskfsFileHandle* CreateSystemFileWithFlags(const std::string& path, uint32_t flags) {
  return OpenInNearestDirectory(path, [flags](veskfsDirHandle* dir, const char* rest) {
    return veskfsOpenFileIndir(dir, rest, flags);
  });
}

}  // namespace vesk
