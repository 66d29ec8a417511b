// The few things vesk asks the OS directly, beside the library: one file per
// OS (os_posix.cpp, os_windows.cpp) behind these declarations.
#ifndef VESK_OS_H
#define VESK_OS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

// Which file a path names, for telling whether two paths are one file and
// whether a walk has been in a directory before (device and inode, or volume
// and file index).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t high = 0;
  uint64_t low = 0;
  bool operator<(const FileIdentity& other) const;
  bool operator==(const FileIdentity& other) const;
};

// The identity of what a system path (UTF-8, links followed) names; false when
// there is nothing there.
bool IdentifyFile(const std::string& path, FileIdentity& identity);

// The identity of the file standard input reads, when it is a file on a disk
// (not a pipe, terminal or device).
bool IdentifyStandardInput(FileIdentity& identity);

// What the symbolic link at path holds; "" when it is none (or on Windows,
// where the tool does not read reparse points).
std::string LinkTarget(const std::string& path);

// Whether the system path cannot be followed for too many levels of symbolic
// links (a loop).
bool IsLinkLoop(const std::string& path);

// Whether the path itself is a symbolic link (or another kind of reparse point
// that names a directory elsewhere).
bool IsLink(const std::string& path);

// How many bytes at the start of a system path (with '/' separators) are its
// root: "/" on POSIX; on Windows also "C:/", "C:" and "//server/share/". 0 for
// a relative path.
size_t RootLength(const std::string& path);

bool StderrIsTerminal();
bool StdoutIsTerminal();

// On Windows, whether standard output is a console, which shows text written
// as UTF-16 (WriteConsoleW) and mangles UTF-8 bytes in most code pages. False
// on POSIX, where a terminal takes the bytes.
bool StdoutIsConsole();

// Writes UTF-8 text to the console as UTF-16; false with errno set when it
// cannot. Only where StdoutIsConsole().
bool WriteConsoleText(const char* text, size_t size);

// Gives the file at to the permission bits (on Windows the read-only
// attribute) and the modification time of the file at from, as cp -p keeps
// them. False with errno set when it cannot.
bool CopyModeAndTime(const std::string& from, const std::string& to);

// Whether a write to standard output that failed with errno error met a pipe
// whose reader has gone away. Read straight after the write that failed.
bool OutputPipeClosed(int error);

// A write to a pipe whose reader has gone away fails (EPIPE) instead of ending
// the process, so that it ends the same way on every OS.
void IgnoreBrokenPipeSignal();

// Removes a directory if it is empty; false when it is not, or is not there.
bool RemoveEmptyDirectory(const std::string& path);

}  // namespace vesk

#endif  // VESK_OS_H
