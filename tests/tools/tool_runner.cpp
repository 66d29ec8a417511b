#include "tools/tool_runner.h"

#include "support/small_file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#ifndef VESK_TOOL_PATH
#error "VESK_TOOL_PATH must name the vesk executable"
#endif

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

// The tool, made absolute against the test's own working directory (under
// Wine that also turns a Unix path into one on a drive).
std::string ToolPath() {
  return fs::absolute(fs::u8path(VESK_TOOL_PATH)).make_preferred().u8string();
}

#ifdef _WIN32

// One argument as the C runtime's command-line parser reads it back: quoted,
// each '"' escaped, and the backslashes before a '"' (or before the closing
// quote) doubled.
std::string Quote(const std::string& text) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

std::wstring Widen(const std::string& text) {
  return U8(text).wstring();
}

// A standard stream of the tool: a file the tool inherits.
HANDLE OpenStream(const std::string& path, bool forWriting, DWORD disposition = CREATE_ALWAYS) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(Widen(path).c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     forWriting ? disposition : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The write end of a pipe whose read end is closed already: every write to it
// fails.
HANDLE ClosedPipe() {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader = INVALID_HANDLE_VALUE;
  HANDLE writer = INVALID_HANDLE_VALUE;
  if (!CreatePipe(&reader, &writer, &inherit, 0)) return INVALID_HANDLE_VALUE;
  CloseHandle(reader);
  return writer;
}

HANDLE ConsoleScreen() {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
}

// What the screen buffer shows, as UTF-8: the lines up to the cursor, each
// without the spaces that fill it to the width.
std::string ConsoleText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return "(no screen buffer)";
  std::wstring text;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(screen, &line[0], info.dwSize.X, COORD{0, row}, &got);
    line.resize(got);
    line.erase(line.find_last_not_of(L' ') + 1);
    if (row < info.dwCursorPosition.Y) line += L'\n';
    text += line;
  }
  return fs::path(text).u8string();
}

HANDLE OutputStream(ToolOutput output, const TempDir& io) {
  switch (output) {
    case ToolOutput::kConsole:
      return ConsoleScreen();
    case ToolOutput::kFullDevice:
      return OpenStream(FullDeviceDirectory() + "/full", true, OPEN_EXISTING);
    case ToolOutput::kClosedPipe:
      return ClosedPipe();
    case ToolOutput::kFile:
      break;
  }
  return OpenStream(io / "stdout", true);
}

// Starts the tool itself, with no shell in between, and waits for it.
int Launch(const std::string& tool, const std::vector<std::string>& args, const std::string& dir,
           const std::string& input, const TempDir& io, ToolOutput output) {
  std::wstring commandLine = Widen(Quote(tool));
  for (const std::string& arg : args) commandLine += L" " + Widen(Quote(arg));
  const HANDLE streams[] = {OpenStream(input, false), OutputStream(output, io),
                            OpenStream(io / "stderr", true)};
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams[0];
  startup.hStdOutput = streams[1];
  startup.hStdError = streams[2];
  PROCESS_INFORMATION process = {};
  BOOL started = FALSE;
  DWORD error = 0;
  for (HANDLE stream : streams) {
    if (stream == INVALID_HANDLE_VALUE) error = GetLastError();
  }
  // Under load, Wine now and then loses a new process before any of its code
  // runs, and the start fails. Such a start is tried again: a tool that did
  // start is never run twice.
  for (int attempt = 0; error == 0 && attempt < 3; ++attempt) {
    started = CreateProcessW(Widen(tool).c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                             nullptr, Widen(dir).c_str(), &startup, &process);
    if (started) break;
    if (attempt == 2) {
      error = GetLastError();
    } else {
      std::fprintf(stderr, "note: starting %s failed (error %lu); trying again\n", tool.c_str(),
                   static_cast<unsigned long>(GetLastError()));
    }
  }
  // The console's screen stays open until it has been read.
  for (HANDLE stream : streams) {
    if (stream != INVALID_HANDLE_VALUE && (output != ToolOutput::kConsole || stream != streams[1]))
      CloseHandle(stream);
  }
  if (!started) {
    ADD_FAILURE() << "cannot start " << tool << ": error " << error;
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  if (output == ToolOutput::kConsole) io.WriteFile("stdout", ConsoleText(streams[1]));
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &code) != 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (output == ToolOutput::kConsole) CloseHandle(streams[1]);
  return known ? static_cast<int>(code) : -1;
}

#else

// One argument for sh: single-quoted, each ' closed, escaped and reopened.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(c);
  }
  quoted.push_back('\'');
  return quoted;
}

// Runs the tool through sh, which opens the streams and changes directory. Into
// a closed pipe, the tool writes to ':', which reads nothing and ends at once;
// its exit status is passed on through a file.
int Launch(const std::string& tool, const std::vector<std::string>& args, const std::string& dir,
           const std::string& input, const TempDir& io, ToolOutput output) {
  std::string command = Quote(tool);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " < " + Quote(input);
  command += " 2> " + Quote(io / "stderr");
  if (output == ToolOutput::kConsole) {
    ADD_FAILURE() << "no console on POSIX: see ConsoleAvailable()";
    return -1;
  }
  if (output == ToolOutput::kClosedPipe) {
    command = "{ " + command + "; echo $? > " + Quote(io / "status") + "; } | :; exit $(cat " +
              Quote(io / "status") + ")";
  } else {
    command += " > " +
               Quote(output == ToolOutput::kFile ? io / "stdout" : FullDeviceDirectory() + "/full");
  }
  command = "cd " + Quote(dir) + " && " + command;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
  }
  const int status = pclose(pipe);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace

bool ConsoleAvailable() {
#ifdef _WIN32
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  const bool available = GetConsoleMode(console, &mode) != 0;
  CloseHandle(console);
  return available;
#else
  return false;
#endif
}

std::ostream& operator<<(std::ostream& stream, const ToolResult& result) {
  return stream << "exit code " << result.exitCode << "\n--- stdout ---\n"
                << result.out << "\n--- stderr ---\n"
                << result.err << "\n---";
}

std::string LongLine(const std::string& statOut, const std::string& name) {
  std::istringstream words(statOut);
  std::string kind, size, time;
  words >> kind >> size >> time;
  char head[64];
  std::snprintf(head, sizeof head, "%-9s %10s ", kind.c_str(), size.c_str());
  return head + time + " " + name + "\n";
}

VeskRunner::VeskRunner(std::string workDir) : workDir_(std::move(workDir)) {}

ToolResult VeskRunner::Run(const std::vector<std::string>& args, const std::string& input,
                           ToolOutput output) const {
  io_.WriteFile("stdin", input);
  return RunReading(io_ / "stdin", args, output);
}

ToolResult VeskRunner::RunReading(const std::string& inputFile,
                                  const std::vector<std::string>& args, ToolOutput output) const {
  // Output left by an earlier run must not pass for this one's.
  for (const char* name : {"stdout", "stderr", "status"}) {
    std::error_code ignored;
    fs::remove(U8(io_ / name), ignored);
  }
  ToolResult result;
  result.exitCode = Launch(ToolPath(), args, workDir_, inputFile, io_, output);
  if (output == ToolOutput::kFile || output == ToolOutput::kConsole)
    result.out = io_.ReadFile("stdout");
  result.err = io_.ReadFile("stderr");
  return result;
}

}  // namespace veskfs::test
