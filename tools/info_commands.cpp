// stat, resolve, mkdir and mounts: what a path is, where it leads, making one
// directory, and what is mounted.
#include <veskfs.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "entry_text.h"
#include "messages.h"
#include "mounts.h"
#include "output.h"
#include "paths.h"

namespace vesk {
namespace {

int NoMount(const std::string& what, const std::string& path) {
  return FailOn(what + " " + Quoted(path), path);
}

}  // namespace

int StatCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  veskfsInfo info;
  const std::string what = "cannot stat " + Quoted(path);
  if (!StatPath(path, &info)) return FailOn(what, path);
  if (info.type == VESKFS_TYPE_MISSING) return FailOn(what, path, VESKFS_ERR_NOT_FOUND);
  // The top of an archive has no time of its own in the archive: the
  // archive file's is the time it was made.
  const std::string system = IsVeskPath(path) ? Resolve(path) : std::string();
  const MountedRoot* archive = system.empty() ? nullptr : ArchiveHolding(system);
  veskfsInfo file;
  if (archive != nullptr && TrimmedSystemPath(system) == TrimmedSystemPath(archive->dir) &&
      StatPath(archive->dir, &file))
    info.modified = file.modified;
  Print("%s %lld %s%s%s\n", TypeName(info.type), static_cast<long long>(info.size),
        IsoTime(info.modified).c_str(), (info.flags & VESKFS_INFO_READ_ONLY) ? " read-only" : "",
        (info.flags & VESKFS_INFO_LINK) ? " link" : "");
  return kOk;
}

int ResolveCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  const std::string system = Resolve(path);
  if (system.empty()) return NoMount("cannot resolve", path);
  if (const MountedRoot* archive = ArchiveHolding(system))
    return Fail("cannot resolve " + Quoted(path) + ": it is inside the archive " +
                Quoted(archive->dir) + ", not a system file");
  Print("%s\n", system.c_str());
  return kOk;
}

// -p: the missing directories above it first, top down, and no failure for
// one that is a directory already (for a vesk path the library's
// veskFSMakeDirectory, which makes them in the root writes go to).
int MakeDirectoryCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  const std::string system = WriteTargetOf(path);
  if (system.empty()) return NoMount("cannot create directory", path);
  if (call.Has('p') && IsVeskPath(path)) {
    if (veskFSMakeDirectory(path.c_str()) == 1) return kOk;
    return FailOn("cannot create directory " + Quoted(path), path);
  }
  if (call.Has('p')) {
    if (KindOfSystemPath(system) == Kind::kDirectory) return kOk;
    std::vector<std::string> missing;  // nearest first
    for (std::string dir = ParentOf(system);
         !dir.empty() && KindOfSystemPath(dir) == Kind::kMissing; dir = ParentOf(dir))
      missing.push_back(dir);
    for (auto dir = missing.rbegin(); dir != missing.rend(); ++dir)
      if (veskFSCreateDirectory(dir->c_str()) != 1)
        return FailOn("cannot create directory " + Quoted(*dir), *dir);
  }
  if (veskFSCreateDirectory(system.c_str()) == 1) return kOk;
  return FailOn("cannot create directory " + Quoted(path), path);
}

// The names as the library lists them, each with its roots in search order.
int MountsCommand(const Invocation&) {
  const uint32_t length = veskFSGetMounts(nullptr, 0);
  std::string names(length + 1, '\0');
  if (length != 0) veskFSGetMounts(&names[0], length + 1);
  names.resize(length);
  for (size_t start = 0; start < names.size();) {
    const size_t end = names.find('\n', start);
    const std::string name = names.substr(start, end - start);
    for (const MountedRoot& root : MountedRoots()) {
      if (Slashed(root.name) != name) continue;
      // An archive is read-only whatever the options said.
      const std::string options =
          OptionsText(root.flags | (IsArchive(root) ? VESKFS_MOUNT_READ_ONLY : 0u));
      Print("%s %s%s\n", (name + root.point).c_str(), root.dir.c_str(),
            options.empty() ? "" : (" (" + options + ")").c_str());
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kOk;
}

// roots and which: the library's own answers about a name's roots and the
// root a file is read from.
namespace {

// A text answer of the library by the length protocol; false, the reason
// left for LastReason, when the call gives 0 for a failure.
template <typename Call>
bool FetchText(Call call, std::string& text) {
  veskfsClearError();
  const uint32_t length = call(nullptr, 0);
  if (length == 0) return veskfsLastError() == VESKFS_ERR_NONE;
  text.assign(length + 1, '\0');
  call(&text[0], length + 1);
  text.resize(length);
  return true;
}

}  // namespace

int RootsCommand(const Invocation& call) {
  std::string name = call.operands[0];
  if (name.empty() || name.back() != ':') name.push_back(':');
  std::string lines;
  if (!FetchText([&](char* dest,
                     uint32_t length) { return veskFSGetMountRoots(name.c_str(), dest, length); },
                 lines))
    return FailOn("cannot list the roots of " + Quoted(name), name);
  Print("%s", lines.c_str());
  return kOk;
}

int WhichCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  std::string root;
  if (!FetchText(
          [&](char* dest, uint32_t length) { return veskFSWhichRoot(path.c_str(), dest, length); },
          root))
    return NoMount("cannot tell which root holds", path);
  Print("%s\n", root.c_str());
  return kOk;
}

}  // namespace vesk
