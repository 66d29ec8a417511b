/*
 * Answers questions about files, links and the console through the Win32 API, and copies times and
 * the read-only attribute. Paths arrive as UTF-8 and are turned into UTF-16 before a
 * wide-character call; an empty result means there is no usable path, and the function gives its
 * negative answer without asking the system. Path and standard input identities come from the same
 * handle query, so they can be compared. Handles opened here are closed before the function
 * returns.
 */
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "os.h"

namespace vesk {
namespace {

// The length of -1 makes the count include the terminator, which the last resize drops: "app"
// gives 4 units and ends as 3. Text that is empty or cannot be converted gives an empty string.
std::wstring Wide(const std::string& text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], units);
  wide.resize(static_cast<size_t>(units) - 1);
  return wide;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IdentifyHandle(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity.device = info.dwVolumeSerialNumber;
  // The file index is 64 bits wide and comes in two halves; both are needed to tell files on one
  // volume apart.
  identity.high = info.nFileIndexHigh;
  identity.low = info.nFileIndexLow;
  return true;
}

}  // namespace

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return false;
  // Backup semantics: a directory opens too.
  const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = IdentifyHandle(file, identity);
  CloseHandle(file);
  return ok;
}

bool IdentifyStandardInput(FileIdentity& identity) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // A process may have no standard input handle (null), or the query may fail (the invalid value),
  // so both are ruled out before the handle is used.
  return input != nullptr && input != INVALID_HANDLE_VALUE &&
         GetFileType(input) == FILE_TYPE_DISK && IdentifyHandle(input, identity);
}

std::string LinkTarget(const std::string&) {
  return std::string();
}

bool IsLinkLoop(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return false;
  const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  // The error belongs to the CreateFileW above; another system call in between could replace it.
  return GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
}

bool IsLink(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // The failure value has every bit set, so without the first test a missing path would pass as a
  // link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

size_t RootLength(const std::string& path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':')
    return path.size() >= 3 && path[2] == '/' ? 3 : 2;
  if (path.size() >= 2 && path[0] == '/' && path[1] == '/') {
    // //server/share/: the server and the share are part of the root.
    size_t end = path.find('/', 2);
    if (end != std::string::npos) end = path.find('/', end + 1);
    // For "//server/share/x" the slashes found are at 8 and 14, giving 15. "//server/share" has no
    // slash after the share, so the whole path is the root.
    return end == std::string::npos ? path.size() : end + 1;
  }
  return !path.empty() && path[0] == '/' ? 1 : 0;
}

bool StderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

bool CopyModeAndTime(const std::string& from, const std::string& to) {
  const std::wstring source = Wide(from);
  const std::wstring target = Wide(to);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  bool ok = !source.empty() && !target.empty() &&
            GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &data) != 0;
  if (ok) {
    const HANDLE file =
        CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The null leaves the target's creation time as it is.
    ok = file != INVALID_HANDLE_VALUE &&
         SetFileTime(file, nullptr, &data.ftLastAccessTime, &data.ftLastWriteTime) != 0;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // The read-only attribute last: it would refuse the time.
  const DWORD attributes = ok ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
  // Only the read-only bit is taken from the source; the target keeps its other attributes. A
  // target of 0x20 and a source of 0x01 give 0x21.
  ok = ok && attributes != INVALID_FILE_ATTRIBUTES &&
       SetFileAttributesW(target.c_str(), (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) |
                                              (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) !=
           0;
  if (!ok) errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return ok;
}

// The C runtime maps the pipe's errors to errno in its own way (not always
// EPIPE): the system's own error says it.
bool OutputPipeClosed(int error) {
  const DWORD system = GetLastError();
  return error == EPIPE || system == ERROR_NO_DATA || system == ERROR_BROKEN_PIPE;
}

// There is no such signal: the write fails.
void IgnoreBrokenPipeSignal() {}

bool StdoutIsTerminal() {
  return _isatty(_fileno(stdout)) != 0;
}

bool StdoutIsConsole() {
  DWORD mode = 0;
  // Asking for the mode fails on a file or a pipe, and also on a character device such as NUL,
  // which _isatty accepts. The mode itself is not used.
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool WriteConsoleText(const char* text, size_t size) {
  const std::wstring wide = Wide(std::string(text, size));
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  for (size_t at = 0; at < wide.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
    // A call may write fewer units than asked, so the loop moves on by what was written. Zero
    // units count as a failure, since the loop would otherwise never end.
    if (!WriteConsoleW(console, wide.data() + at, chunk, &written, nullptr) || written == 0) {
      errno = EIO;
      return false;
    }
    at += written;
  }
  return true;
}

bool RemoveEmptyDirectory(const std::string& path) {
  const std::wstring wide = Wide(path);
  return !wide.empty() && RemoveDirectoryW(wide.c_str()) != 0;
}

}  // namespace vesk
