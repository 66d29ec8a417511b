// stat, resolve, mkdir and mounts: what a path is, where it leads, making one
// directory, and what is mounted.
#include <veskfs.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "mounts.h"
#include "paths.h"

namespace vesk {
namespace {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kFile:
      return "file";
    case Kind::kDirectory:
      return "directory";
    case Kind::kMissing:
      break;
  }
  return "missing";
}

std::string NoMount(const std::string& path) {
  const std::string hint = NotMountedHint(path);
  return Quoted(path) + " selects no mount" + (hint.empty() ? "" : ": " + hint);
}

}  // namespace

int StatCommand(const Invocation& call) {
  std::printf("%s\n", KindName(KindOf(call.operands[0])));
  return kOk;
}

int ResolveCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  const std::string system = Resolve(path);
  if (system.empty()) return Fail(NoMount(path));
  std::printf("%s\n", system.c_str());
  return kOk;
}

int MakeDirectoryCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  const std::string system = SystemPathOf(path);
  if (system.empty()) return Fail(NoMount(path));
  if (veskFSCreateDirectory(system.c_str()) == 1) return kOk;
  const std::string what = "cannot create directory " + Quoted(path) + ": ";
  if (KindOfSystemPath(system) != Kind::kMissing) return Fail(what + "it exists");
  const std::string parent = ParentOf(system);
  if (!parent.empty()) {
    const Kind above = KindOfSystemPath(parent);
    if (above == Kind::kMissing) return Fail(what + "its parent " + Quoted(parent) + " is missing");
    if (above == Kind::kFile) return Fail(what + Quoted(parent) + " is a file, not a directory");
  }
  return Fail(what + "the system refused");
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
      const std::string options = OptionsText(root.flags);
      std::printf("%s %s%s\n", name.c_str(), root.dir.c_str(),
                  options.empty() ? "" : (" (" + options + ")").c_str());
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kOk;
}

}  // namespace vesk
