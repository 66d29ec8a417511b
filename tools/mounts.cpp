#include "mounts.h"

#include <veskfs.h>

#include <algorithm>
#include <vector>

#include "messages.h"
#include "system_path.h"

namespace vesk {
namespace {

struct Mount {
  std::string name;
  std::string dir;
};

std::vector<Mount>& Mounts() {
  static std::vector<Mount> mounts;
  return mounts;
}

// Mount names are compared as the library compares them: exactly, after
// '\\' -> '/'.
bool IsMounted(const std::string& name) {
  return std::any_of(Mounts().begin(), Mounts().end(),
                     [&](const Mount& m) { return Slashed(m.name) == Slashed(name); });
}

}  // namespace

std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

int AddMount(const std::string& argument) {
  // The name ends at its ':' (names are usually a word and a ':'); the '='
  // after it starts the directory.
  const size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == argument.size())
    return UsageError("--mount needs NAME=DIR, not " + Quoted(argument));
  Mount mount{argument.substr(0, equals), argument.substr(equals + 1)};
  if (mount.name.back() != ':') mount.name.push_back(':');
  // A vesk path selects a mount by its text up to the first ':', so a name
  // with a ':' before its last could never be reached.
  if (mount.name.find(':') + 1 != mount.name.size())
    return UsageError("a mount name holds one ':', at its end, not " + Quoted(mount.name));
  const std::string what = "cannot mount " + Quoted(mount.dir) + " as " + Quoted(mount.name);
  // The library keeps the first directory of a name and says nothing.
  if (IsMounted(mount.name)) return Fail(what + ": the name is taken");
  const Kind kind = KindOfSystemPath(mount.dir);
  if (kind == Kind::kMissing)
    return Fail(what + ": the directory is missing (make it first, or mount another)");
  if (kind == Kind::kFile) return Fail(what + ": not a directory");
  veskFSMountPath(mount.name.c_str(), mount.dir.c_str());
  if (veskFSVeskToSyspath(mount.name.c_str(), nullptr, 0) == 0)
    return Fail(what + ": the library refused it");
  Mounts().push_back(mount);
  return kOk;
}

bool IsVeskPath(const std::string& path) {
  const size_t colon = path.find(':');
  return colon != std::string::npos && IsMounted(path.substr(0, colon + 1));
}

// The length protocol: ask for the length first, then fetch it with room for
// the terminator.
std::string Resolve(const std::string& veskPath) {
  const uint32_t length = veskFSVeskToSyspath(veskPath.c_str(), nullptr, 0);
  if (length == 0) return std::string();
  std::vector<char> buffer(length + 1);
  veskFSVeskToSyspath(veskPath.c_str(), buffer.data(), length + 1);
  return std::string(buffer.data(), length);
}

std::string NotMountedHint(const std::string& path) {
  const std::string text = Slashed(path);
  const size_t colon = text.find(':');
  // One letter and ':' is a drive on Windows; a '/' before the ':' makes it a
  // directory's name.
  if (colon == std::string::npos || colon < 2 || text.find('/') < colon) return std::string();
  const std::string name = path.substr(0, colon + 1);
  return Quoted(name) + " is not mounted (use --mount " + name + "=DIR)";
}

}  // namespace vesk
