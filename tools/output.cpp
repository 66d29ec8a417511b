#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "messages.h"
#include "os.h"

namespace vesk {
namespace {

struct OutputState {
  bool failed = false;
  bool pipeClosed = false;
  int error = 0;        // errno of the first failure
  int console = -1;     // whether standard output is a console; -1 not asked yet
  std::string partial;  // to a console: the start of a UTF-8 sequence not yet whole
};

OutputState& State() {
  static OutputState state;
  return state;
}

// Keeps the reason of the first failure, read straight after the call that
// failed.
void Failed() {
  OutputState& state = State();
  if (state.failed) return;
  state.failed = true;
  state.error = errno;
  state.pipeClosed = OutputPipeClosed(state.error);
}

// The length of text without the start of a UTF-8 sequence at its end that
// the next write completes.
size_t WholeSequences(const std::string& text) {
  size_t start = text.size();
  for (size_t back = 0; back < 4 && start > 0; ++back) {
    const unsigned char byte = static_cast<unsigned char>(text[start - 1]);
    if ((byte & 0xC0) != 0x80) {
      const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return length > back + 1 ? start - 1 : text.size();
    }
    --start;
  }
  return text.size();
}

// To a console, text goes as UTF-16, each write whole sequences only.
bool WriteToConsole(const char* data, size_t size) {
  OutputState& state = State();
  state.partial.append(data, size);
  const size_t whole = WholeSequences(state.partial);
  errno = 0;
  if (whole > 0 && !WriteConsoleText(state.partial.data(), whole)) return false;
  state.partial.erase(0, whole);
  return true;
}

}  // namespace

bool WriteOutput(const void* data, size_t size) {
  OutputState& state = State();
  if (state.failed) return false;
  if (size == 0) return true;
  if (state.console < 0) state.console = StdoutIsConsole() ? 1 : 0;
  errno = 0;
  const bool written = state.console == 1 ? WriteToConsole(static_cast<const char*>(data), size)
                                          : std::fwrite(data, 1, size, stdout) == size;
  if (!written) Failed();
  return !state.failed;
}

bool Print(const char* format, ...) {
  if (State().failed) return false;
  char small[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return WriteOutput("", 0);
  if (static_cast<size_t>(length) < sizeof small) return WriteOutput(small, length);
  std::vector<char> large(static_cast<size_t>(length) + 1);
  va_start(args, format);
  std::vsnprintf(large.data(), large.size(), format, args);
  va_end(args);
  return WriteOutput(large.data(), static_cast<size_t>(length));
}

bool OutputFailed() {
  return State().failed;
}

int FinishOutput(int status) {
  errno = 0;
  // A sequence cut short at the end goes out as it is.
  if (!State().failed && !State().partial.empty() &&
      !WriteConsoleText(State().partial.data(), State().partial.size()))
    Failed();
  if (!State().failed && std::fflush(stdout) != 0) Failed();
  const OutputState& state = State();
  if (!state.failed) return status;
  if (state.pipeClosed) return kFailed;
  return Fail(std::string("write error: ") +
              (state.error != 0 ? std::strerror(state.error) : "output lost"));
}

}  // namespace vesk
