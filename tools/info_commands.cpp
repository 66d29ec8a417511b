// stat, resolve and mkdir: what a path is, where it leads, and making one
// directory.
#include <veskfs.h>

#include <cstdio>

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

}  // namespace vesk
