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

Kind KindOf(const std::string& path) {
  return KindOfSystemPath(SystemPathOf(path));
}

bool EndsInSlash(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

Stream OpenForReading(const std::string& path) {
  if (IsVeskPath(path)) return Stream(veskFSCreateStub(path.c_str(), 0));
  return Stream(OpenSystemFile(path, 0));
}

// The library makes the missing directories before it opens the file; when
// the open fails after all, they are taken away again, so that a command that
// failed leaves nothing behind.
Stream OpenForWriting(const std::string& path) {
  if (EndsInSlash(path)) return Stream();
  std::vector<std::string> missing;  // nearest first
  for (std::string dir = ParentOf(SystemPathOf(path));
       !dir.empty() && KindOfSystemPath(dir) == Kind::kMissing; dir = ParentOf(dir))
    missing.push_back(dir);
  Stream out = IsVeskPath(path) ? Stream(veskFSCreateStub(path.c_str(), 1))
                                : Stream(CreateSystemFile(path, 1));
  if (!out) {
    for (const std::string& dir : missing) RemoveEmptyDirectory(dir);
  }
  return out;
}

std::string NoSuchEntry(const std::string& path) {
  const std::string hint = IsVeskPath(path) ? std::string() : NotMountedHint(path);
  return "no such file or directory" + (hint.empty() ? "" : "; " + hint);
}

std::string WhyNotReadable(const std::string& path) {
  switch (KindOf(path)) {
    case Kind::kMissing:
      return NoSuchEntry(path);
    case Kind::kDirectory:
      return "it is a directory";
    case Kind::kFile:
      break;
  }
  return "the system refused to open it";
}

// A directory, or the nearest existing entry on the way is a file.
std::string WhyNotWritable(const std::string& path) {
  const std::string system = SystemPathOf(path);
  if (system.empty()) return NoSuchEntry(path);
  if (KindOfSystemPath(system) == Kind::kDirectory) return "it is a directory";
  if (EndsInSlash(path)) return "no such directory";
  for (std::string ancestor = ParentOf(system); !ancestor.empty(); ancestor = ParentOf(ancestor)) {
    const Kind kind = KindOfSystemPath(ancestor);
    if (kind == Kind::kFile) return Quoted(ancestor) + " is a file, not a directory";
    if (kind == Kind::kDirectory) break;
  }
  return "the system refused to create it";
}

std::string BaseName(const std::string& path) {
  std::string text = Slashed(path);
  while (!text.empty() && text.back() == '/') text.pop_back();
  const size_t cut = text.find_last_of(IsVeskPath(text) ? "/:" : "/");
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace vesk
