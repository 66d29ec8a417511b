#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "messages.h"
#include "os.h"

namespace vesk {
namespace {

struct OutputState {
  bool failed = false;
  bool pipeClosed = false;
  int error = 0;  // errno of the first failure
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

}  // namespace

bool WriteOutput(const void* data, size_t size) {
  if (State().failed) return false;
  if (size == 0) return true;
  errno = 0;
  if (std::fwrite(data, 1, size, stdout) != size) Failed();
  return !State().failed;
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
  if (!State().failed && std::fflush(stdout) != 0) Failed();
  const OutputState& state = State();
  if (!state.failed) return status;
  if (state.pipeClosed) return kFailed;
  return Fail(std::string("write error: ") +
              (state.error != 0 ? std::strerror(state.error) : "output lost"));
}

}  // namespace vesk
