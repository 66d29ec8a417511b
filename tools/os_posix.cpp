/*
 * Asks POSIX about the identity of files, their links and the standard streams, and copies a
 * file's mode and times. Identifying a path and identifying standard input fill the same device
 * and inode pair, so the two results can be compared directly. Nothing is kept between calls; the
 * reason for a failure stays in errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "os.h"

namespace vesk {

namespace {

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.low = static_cast<uint64_t>(info.st_ino);
  return identity;
}

}  // namespace

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  identity = IdentityOf(info);
  return true;
}

bool IdentifyStandardInput(FileIdentity& identity) {
  struct stat info {};
  if (fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  identity = IdentityOf(info);
  return true;
}

std::string LinkTarget(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t got = readlink(path.c_str(), &target[0], target.size());
    if (got < 0) return std::string();
    // readlink cuts a long target short without an error, so a result that fills the buffer may be
    // incomplete. A 300-byte target gives 256 at first; the buffer doubles to 512 and the next
    // call gives 300, which fits.
    if (static_cast<size_t>(got) < target.size()) {
      target.resize(static_cast<size_t>(got));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

bool IsLinkLoop(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) != 0 && errno == ELOOP;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

size_t RootLength(const std::string& path) {
  return !path.empty() && path[0] == '/' ? 1 : 0;
}

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

bool CopyModeAndTime(const std::string& from, const std::string& to) {
  struct stat info {};
  if (stat(from.c_str(), &info) != 0) return false;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  // The mask drops the file type bits: 0100644 becomes 0644.
  return chmod(to.c_str(), info.st_mode & 07777) == 0 &&
         utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}

bool OutputPipeClosed(int error) {
  return error == EPIPE;
}

void IgnoreBrokenPipeSignal() {
  std::signal(SIGPIPE, SIG_IGN);
}

bool StdoutIsTerminal() {
  return isatty(STDOUT_FILENO) != 0;
}

bool StdoutIsConsole() {
  return false;
}

bool WriteConsoleText(const char*, size_t) {
  errno = ENOTSUP;
  return false;
}

bool RemoveEmptyDirectory(const std::string& path) {
  return rmdir(path.c_str()) == 0;
}

}  // namespace vesk
