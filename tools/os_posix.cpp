/*
 * Answers from one system call each, or from the path's text alone, with a failed call read as
 * false.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "os.h"

namespace vesk {

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  // A dangling link fails here too, since stat looks for its target.
  if (stat(path.c_str(), &info) != 0) return false;
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.high = 0;
  identity.low = static_cast<uint64_t>(info.st_ino);
  return true;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  // stat would describe the target and never report a link.
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

size_t RootLength(const std::string& path) {
  return !path.empty() && path[0] == '/' ? 1 : 0;
}

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

bool RemoveEmptyDirectory(const std::string& path) {
  return rmdir(path.c_str()) == 0;
}

}  // namespace vesk
