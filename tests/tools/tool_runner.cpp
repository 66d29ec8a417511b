#include "tools/tool_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// One argument for cmd.exe and then the C runtime's command-line parser:
// quoted, with the backslashes before a quote (or before the closing quote)
// doubled. cmd would still read '%' and '"' inside quotes, so those are refused.
std::string Quote(const std::string& text) {
  if (text.find_first_of("\"%") != std::string::npos)
    ADD_FAILURE() << "cannot pass '" << text << "' through cmd.exe";
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

// A path for cmd.exe: its own separators.
std::string QuotePath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return Quote(path);
}

std::wstring Widen(const std::string& text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(units > 0 ? static_cast<size_t>(units) : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], units);
  wide.resize(units > 0 ? static_cast<size_t>(units - 1) : 0);
  return wide;
}

// cmd.exe /c drops the first and the last quote of a line that starts with one;
// a pair around the whole line keeps the quoting inside it intact.
int RunShell(const std::string& command) {
  FILE* pipe = _wpopen(Widen("\"" + command + "\"").c_str(), L"rb");
  if (pipe == nullptr) return -1;
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
  }
  return _pclose(pipe);
}

std::string ChangeDirectory(const std::string& dir) {
  return "cd /d " + QuotePath(dir) + " && ";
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

std::string QuotePath(const std::string& path) {
  return Quote(path);
}

int RunShell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
  }
  const int status = pclose(pipe);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ChangeDirectory(const std::string& dir) {
  return "cd " + QuotePath(dir) + " && ";
}

#endif

}  // namespace

std::ostream& operator<<(std::ostream& stream, const ToolResult& result) {
  return stream << "exit code " << result.exitCode << "\n--- stdout ---\n"
                << result.out << "\n--- stderr ---\n"
                << result.err << "\n---";
}

VeskRunner::VeskRunner(std::string workDir) : workDir_(std::move(workDir)) {}

ToolResult VeskRunner::Run(const std::vector<std::string>& args, const std::string& input) const {
  io_.WriteFile("stdin", input);
  // Output left by an earlier run must not pass for this one's.
  for (const char* name : {"stdout", "stderr"}) {
    std::error_code ignored;
    fs::remove(U8(io_ / name), ignored);
  }
  std::string command = ChangeDirectory(workDir_) + QuotePath(ToolPath());
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " < " + QuotePath(io_ / "stdin");
  command += " > " + QuotePath(io_ / "stdout");
  command += " 2> " + QuotePath(io_ / "stderr");

  ToolResult result;
  result.exitCode = RunShell(command);
  result.out = io_.ReadFile("stdout");
  result.err = io_.ReadFile("stderr");
  return result;
}

}  // namespace veskfs::test
