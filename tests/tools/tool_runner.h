// Runs the built vesk tool as a user would (through sh on POSIX, started
// directly on Windows): in a chosen working directory, with given bytes on
// standard input, and standard output and error caught byte for byte in files.
#ifndef VESKFS_TESTS_TOOLS_TOOL_RUNNER_H
#define VESKFS_TESTS_TOOLS_TOOL_RUNNER_H

#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace veskfs::test {

struct ToolResult {
  int exitCode = -1;  // -1 when the tool did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
};

// For failure messages: the exit code and both outputs.
std::ostream& operator<<(std::ostream& stream, const ToolResult& result);

// Where the tool's standard output goes.
enum class ToolOutput {
  kFile,        // a file, read back into ToolResult::out
  kFullDevice,  // a device where every write fails for want of space (/dev/full)
  kClosedPipe,  // a pipe whose reader has gone away (vesk ... | head)
  kConsole,     // Windows: a console screen buffer, read back as UTF-8 lines
};

// Whether this process has a console the tool's output can be given (Windows;
// under Wine only when run from a terminal). Where it has none, kConsole
// cannot be used.
bool ConsoleAvailable();

class VeskRunner {
 public:
  // workDir: UTF-8, the directory the tool runs in (relative paths start there).
  explicit VeskRunner(std::string workDir);

  // Runs vesk with args (UTF-8; each passed as one argument, whatever it
  // holds) and input on standard input. For kFullDevice and kClosedPipe, out
  // is empty; for kConsole it is the text the console shows, each line without
  // the spaces that fill it. kFullDevice needs FullDeviceDirectory() (support/small_file_system.h).
  ToolResult Run(const std::vector<std::string>& args, const std::string& input = "",
                 ToolOutput output = ToolOutput::kFile) const;
  // The same with the file at inputFile (a path, UTF-8) on standard input.
  ToolResult RunReading(const std::string& inputFile, const std::vector<std::string>& args,
                        ToolOutput output = ToolOutput::kFile) const;

 private:
  std::string workDir_;
  TempDir io_;  // the files that stand in for the tool's standard streams
};

// What ls -l prints for an entry (one line with its end): the kind, size and
// time of stat's line for it (statOut, as `vesk stat` printed it), then name.
std::string LongLine(const std::string& statOut, const std::string& name);

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_TOOLS_TOOL_RUNNER_H
