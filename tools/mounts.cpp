#include "mounts.h"

#include <veskfs.h>

#include <algorithm>
#include <vector>

#include "messages.h"
#include "os.h"
#include "system_path.h"

namespace vesk {
namespace {

std::vector<MountedRoot>& Mounts() {
  static std::vector<MountedRoot> mounts;
  return mounts;
}

// Mount names are compared as the library compares them: exactly, after
// '\\' -> '/'.
bool IsMounted(const std::string& name) {
  return std::any_of(Mounts().begin(), Mounts().end(),
                     [&](const MountedRoot& m) { return Slashed(m.name) == Slashed(name); });
}

struct MountOption {
  const char* word;
  uint32_t flag;
};
constexpr MountOption kMountOptions[] = {
    {"ro", VESKFS_MOUNT_READ_ONLY},
    {"confined", VESKFS_MOUNT_CONFINED},
    {"nocase", VESKFS_MOUNT_CASE_INSENSITIVE},
    {"nolinks", VESKFS_MOUNT_NO_LINKS},
    // Where the root goes in the search order, not a flag it keeps.
    {"prepend", VESKFS_MOUNT_PREPEND},
};

// The flags of a comma-separated list of option words; false when a word is
// not one of them (or the list is empty).
bool ParseOptions(const std::string& list, uint32_t* flags) {
  *flags = 0;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string word = list.substr(start, comma - start);
    const MountOption* option = std::find_if(std::begin(kMountOptions), std::end(kMountOptions),
                                             [&](const MountOption& o) { return word == o.word; });
    if (option == std::end(kMountOptions)) return false;
    *flags |= option->flag;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Splits DIR[:OPTIONS]. The options follow the last ':' and are all known
// words; a directory may hold ':' itself (a drive, "C:/data"), so a tail that
// is not a list of options stays part of the directory, unless the directory
// before it exists and the whole does not: then it is a mistyped option.
// Returns kOk, or the status of the usage error it printed.
// A ':' with nothing after it is a usage error, except for a drive alone
// ("C:", on Windows), which stays the directory.
int SplitOptions(std::string& dir, uint32_t* flags) {
  *flags = 0;
  const size_t colon = dir.rfind(':');
  if (colon == std::string::npos || colon == 0) return kOk;
  const std::string tail = dir.substr(colon + 1);
  if (tail.empty() && RootLength(Slashed(dir)) != dir.size())
    return UsageError(
        "nothing follows the ':' of " + Quoted(dir) +
        ": give options (ro, confined, nocase, nolinks, prepend) or leave the ':' out");
  if (ParseOptions(tail, flags)) {
    dir.resize(colon);
    return kOk;
  }
  const bool mayBeOptions = tail.find_first_of("/\\") == std::string::npos && !tail.empty();
  if (mayBeOptions && KindOfSystemPath(dir) == Kind::kMissing &&
      KindOfSystemPath(dir.substr(0, colon)) == Kind::kDirectory)
    return UsageError("unknown mount option in " + Quoted(tail) +
                      " (ro, confined, nocase, nolinks, prepend)");
  return kOk;
}

}  // namespace

std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string OptionsText(uint32_t flags) {
  std::string text;
  for (const MountOption& option : kMountOptions) {
    if ((flags & option.flag) == 0) continue;
    if (!text.empty()) text += ',';
    text += option.word;
  }
  return text;
}

// Splits NAME[/POINT/] (or NAME:POINT/, a POINT without ':') into the name
// with its ':' and the mount point, with a '/' after its last component (""
// for none).
void SplitMountName(MountedRoot& mount) {
  const std::string given = Slashed(mount.name);
  const size_t end = given.find_first_of(":/");
  // A ':' after the first one, or at the end alone, leaves the name whole
  // (and as one word, "a:b:" is then refused).
  if (end == std::string::npos || given.find(':', end + 1) != std::string::npos ||
      given.find(':') + 1 == given.size()) {
    if (mount.name.back() != ':') mount.name.push_back(':');
    return;
  }
  mount.point = given.substr(end + 1);
  mount.name = mount.name.substr(0, end) + ":";
  if (!mount.point.empty() && mount.point.back() != '/') mount.point.push_back('/');
}

int AddMount(const std::string& argument) {
  // The name ends at its ':' (names are usually a word and a ':'); the '='
  // after it starts the directory.
  const size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == argument.size())
    return UsageError("--mount needs NAME=DIR, not " + Quoted(argument));
  MountedRoot mount{argument.substr(0, equals), argument.substr(equals + 1), 0, ""};
  SplitMountName(mount);
  // One word and its ':': a vesk path selects a mount by its text up to the
  // first ':', so a name with a ':' before its last could never be reached,
  // and one with a '/' would read as a directory.
  if (mount.name.size() < 2 || mount.name.find_first_of(":/\\ \t") + 1 != mount.name.size())
    return UsageError("a mount name is one word and a ':' (as app:), not " + Quoted(mount.name));
  if (const int status = SplitOptions(mount.dir, &mount.flags); status != kOk) return status;
  const std::string what =
      "cannot mount " + Quoted(mount.dir) + " as " + Quoted(mount.name + mount.point);
  // A name given again gets a further root, searched after the ones before
  // (or before them, with prepend).
  const bool prepend = (mount.flags & VESKFS_MOUNT_PREPEND) != 0;
  mount.flags &= ~VESKFS_MOUNT_PREPEND;
  const uint32_t flags = mount.flags | (prepend                 ? VESKFS_MOUNT_PREPEND
                                        : IsMounted(mount.name) ? VESKFS_MOUNT_APPEND
                                                                : 0u);
  // A drive alone is the working directory on that drive, as the tool opens
  // it for ls (system_path.cpp): the library would drop the ':'.
  const std::string dir = mount.dir.back() == ':' ? mount.dir + "./" : mount.dir;
  if (!veskFSMount((mount.name + mount.point).c_str(), dir.c_str(), flags))
    return Fail(what + ": " + LastReason());
  // Kept in search order: a root put in front goes before the name's first.
  std::vector<MountedRoot>& mounts = Mounts();
  auto at = mounts.end();
  if (prepend)
    at = std::find_if(mounts.begin(), mounts.end(),
                      [&](const MountedRoot& m) { return Slashed(m.name) == Slashed(mount.name); });
  mounts.insert(at, mount);
  return kOk;
}

const std::vector<MountedRoot>& MountedRoots() {
  return Mounts();
}

bool IsArchive(const MountedRoot& root) {
  return KindOfSystemPath(root.dir) == Kind::kFile;
}

const MountedRoot* ArchiveHolding(const std::string& system) {
  const std::string path = Slashed(system);
  for (const MountedRoot& root : Mounts()) {
    const std::string dir = Slashed(root.dir);
    if (path.rfind(dir, 0) == 0 && (path.size() == dir.size() || path[dir.size()] == '/') &&
        IsArchive(root))
      return &root;
  }
  return nullptr;
}

// A path written like a vesk path counts as one even when its name is not
// mounted: every command then says that the mount is missing, on every OS,
// instead of reading or making a system file named "app:x" where the OS allows
// such a name (write "./app:x" for that one).
bool IsVeskPath(const std::string& path) {
  const size_t colon = path.find(':');
  if (colon == std::string::npos) return false;
  return IsMounted(path.substr(0, colon + 1)) || !UnmountedName(path).empty();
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

std::string UnmountedName(const std::string& path) {
  const std::string text = Slashed(path);
  const size_t colon = text.find(':');
  // One letter and ':' is a drive on Windows; a '/' before the ':' makes it a
  // directory's name.
  if (colon == std::string::npos || colon < 2 || text.find('/') < colon) return std::string();
  const std::string name = path.substr(0, colon + 1);
  return IsMounted(name) ? std::string() : name;
}

}  // namespace vesk
