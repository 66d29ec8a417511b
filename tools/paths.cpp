#include "paths.h"

#include <veskfs.h>

#include <vector>

#include "messages.h"
#include "mounts.h"
#include "os.h"

namespace vesk {

std::string SystemPathOf(const std::string& path) {
  return IsVeskPath(path) ? Resolve(path) : path;
}

std::string WriteTargetOf(const std::string& path) {
  if (!IsVeskPath(path)) return path;
  const size_t colon = path.find(':');
  const std::string name = Slashed(path.substr(0, colon + 1));
  const std::string rest = Slashed(path.substr(colon + 1));
  for (const MountedRoot& root : MountedRoots()) {
    if (Slashed(root.name) != name || (root.flags & VESKFS_MOUNT_READ_ONLY) != 0 ||
        KindOfSystemPath(root.dir) != Kind::kDirectory)
      continue;
    // A root at a mount point holds only the paths below it.
    if (rest.compare(0, root.point.size(), root.point) != 0) continue;
    return root.dir + "/" + path.substr(colon + 1 + root.point.size());
  }
  // No root takes writes: where the library resolves the path (a write there
  // is refused), or "" with the library's reason.
  return Resolve(path);
}

bool WriteReachesStandardInput(const std::string& path) {
  FileIdentity input;
  FileIdentity target;
  return IdentifyStandardInput(input) && IdentifyFile(WriteTargetOf(path), target) &&
         input == target;
}

bool WriteReaches(const std::string& path, const std::string& source) {
  FileIdentity from;
  FileIdentity target;
  return IdentifyFile(source, from) && IdentifyFile(WriteTargetOf(path), target) && from == target;
}

Kind KindOf(const std::string& path) {
  return KindOfSystemPath(SystemPathOf(path));
}

bool EndsInSlash(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// A path that ends in '/' (or is a root) names a directory: the tool opens no
// file for it, and lets the library say why, from a look that makes nothing.
void AskWhyNoFile(const std::string& path) {
  if (IsVeskPath(path)) {
    Stream(veskFSCreateStub(path.c_str(), 0));
    return;
  }
  const DirPtr dir = OpenSystemDirectory(path);
  if (dir) veskfsCloseFile(veskfsCreateFileIndir(dir.get(), ".", 0));  // the directory itself
}

Stream OpenForReading(const std::string& path) {
  if (IsVeskPath(path)) return Stream(veskFSCreateStub(path.c_str(), 0));
  std::string parent;
  std::string name;
  if (!SplitSystemPath(path, parent, name)) {
    AskWhyNoFile(path);
    return Stream();
  }
  return Stream(OpenSystemFile(path, 0));
}

// The library makes the missing directories before it opens the file; when
// the open fails after all, they are taken away again, so that a command that
// failed leaves nothing behind.
Stream OpenForWriting(const std::string& path, bool atomic) {
  if (EndsInSlash(path)) {
    AskWhyNoFile(path);
    return Stream();
  }
  std::vector<std::string> missing;  // nearest first
  for (std::string dir = ParentOf(SystemPathOf(path));
       !dir.empty() && KindOfSystemPath(dir) == Kind::kMissing; dir = ParentOf(dir))
    missing.push_back(dir);
  constexpr uint32_t kSave =
      VESKFS_OPEN_WRITE | VESKFS_OPEN_CREATE | VESKFS_OPEN_MAKE_DIRS | VESKFS_OPEN_ATOMIC;
  Stream out = atomic             ? (IsVeskPath(path) ? Stream(veskFSOpenStub(path.c_str(), kSave))
                                                      : Stream(CreateSystemFileWithFlags(path, kSave)))
               : IsVeskPath(path) ? Stream(veskFSCreateStub(path.c_str(), 1))
                                  : Stream(CreateSystemFile(path, 1));
  if (!out) {
    for (const std::string& dir : missing) RemoveEmptyDirectory(dir);
  }
  return out;
}

// The entry at path as the library tells it: through the mount table for a
// vesk path, through a handle on its parent directory for a system path (a
// root, or a path that ends in '/', through a handle on itself).
bool StatPath(const std::string& path, veskfsInfo* info) {
  if (IsVeskPath(path)) return veskFSStat(path.c_str(), info) != 0;
  std::string parent;
  std::string name;
  const bool split = SplitSystemPath(path, parent, name);
  const DirPtr dir = OpenSystemDirectory(split ? parent : path);
  return dir && veskfsStat(dir.get(), split ? name.c_str() : "", info) != 0;
}

std::string BaseName(const std::string& path) {
  std::string text = Slashed(path);
  while (!text.empty() && text.back() == '/') text.pop_back();
  const size_t cut = text.find_last_of(IsVeskPath(text) ? "/:" : "/");
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace vesk
