#include "messages.h"

#include <veskfs.h>

#include <cstdio>

#include "mounts.h"
#include "os.h"
#include "paths.h"

namespace vesk {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\n", message.c_str());
  return kFailed;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\nTry 'vesk --help'.\n", message.c_str());
  return kUsage;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

std::string LastReason() {
  return veskfsErrorText(veskfsLastError());
}

int FailOn(const std::string& what, const std::string& path) {
  return FailOn(what, path, veskfsLastError());
}

int FailOn(const std::string& what, const std::string& path, int32_t code) {
  const std::string name = UnmountedName(path);
  // Not found as a system path: asked as a vesk path, the library tells
  // whether it is the mount that is missing.
  veskfsInfo info;
  if (!name.empty() && code == VESKFS_ERR_NOT_FOUND && !veskFSStat(path.c_str(), &info))
    code = veskfsLastError();
  // The library tells a loop of links as a name that is not there.
  if (code == VESKFS_ERR_NOT_FOUND && name.empty() && IsLinkLoop(SystemPathOf(path)))
    return Fail(what + ": too many levels of symbolic links");
  if (!name.empty() && code == VESKFS_ERR_NOT_MOUNTED) {
    Fail(what + ": " + Quoted(name) + " is " + veskfsErrorText(code));
    std::fprintf(stderr, "vesk: mount it with --mount %s=DIR\n", name.c_str());
    return kFailed;
  }
  return Fail(what + ": " + veskfsErrorText(code));
}

}  // namespace vesk
