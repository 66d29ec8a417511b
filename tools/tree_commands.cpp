// rm, mv and prefdir: the changes to a mount's tree (through the library's
// veskFSRemove and veskFSRename, so that a layered name changes only its
// writable root), and the folder an application keeps its user's files in.
#include <veskfs.h>

#include <cstdint>
#include <string>

#include "commands.h"
#include "messages.h"
#include "mounts.h"
#include "output.h"
#include "paths.h"

namespace vesk {
namespace {

// rm and mv change the tree through the mounts only: the library has no call
// that removes or renames by system path.
bool ThroughMounts(const std::string& path) {
  return IsVeskPath(path) || !UnmountedName(path).empty();
}

int NotThroughMounts(const std::string& what, const std::string& path) {
  return Fail(what + " " + Quoted(path) +
              ": not a vesk path (rm and mv change files through --mount NAME=DIR)");
}

}  // namespace

int RemoveCommand(const Invocation& call) {
  int status = kOk;
  for (const std::string& path : call.operands) {
    const std::string what = "cannot remove";
    if (!ThroughMounts(path)) {
      status = NotThroughMounts(what, path);
    } else if (veskFSRemove(path.c_str()) != 1) {
      status = FailOn(what + " " + Quoted(path), path);
    }
  }
  return status;
}

// A DST that is a directory (or ends in '/') takes SRC under its own name, as
// cp puts a copy there.
int MoveCommand(const Invocation& call) {
  const std::string& from = call.operands[0];
  std::string to = call.operands[1];
  const std::string what = "cannot move " + Quoted(from) + " to " + Quoted(to);
  for (const std::string& path : {from, to})
    if (!ThroughMounts(path)) return NotThroughMounts("cannot move", path);
  veskfsInfo info;
  if (EndsInSlash(to) || (StatPath(to, &info) && info.type == VESKFS_TYPE_DIRECTORY)) {
    if (!EndsInSlash(to)) to += "/";
    to += BaseName(from);
  }
  if (veskFSRename(from.c_str(), to.c_str()) == 1) return kOk;
  // The reason of a missing source is told of the source, any other of both.
  return FailOn(what, from);
}

int PrefDirCommand(const Invocation& call) {
  const std::string& org = call.operands[0];
  const std::string& app = call.operands[1];
  const uint32_t length = veskFSGetPrefDir(org.c_str(), app.c_str(), nullptr, 0);
  std::string folder(length + 1, '\0');
  if (length == 0 || veskFSGetPrefDir(org.c_str(), app.c_str(), &folder[0], length + 1) != length)
    return Fail("cannot find the folder of " + Quoted(org) + " " + Quoted(app) + ": " +
                LastReason());
  folder.resize(length);
  Print("%s\n", folder.c_str());
  return kOk;
}

}  // namespace vesk
