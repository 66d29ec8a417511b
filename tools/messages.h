// What vesk says when something goes wrong, and the exit status that goes
// with it (GNU conventions: 0 done, 1 failed, 2 bad usage).
#ifndef VESK_MESSAGES_H
#define VESK_MESSAGES_H

#include <cstdint>
#include <string>

namespace vesk {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// "vesk: MESSAGE" on standard error; returns kFailed.
int Fail(const std::string& message);

// "vesk: MESSAGE" and a pointer to --help on standard error; returns kUsage.
int UsageError(const std::string& message);

// text in single quotes, as every message names a path or an argument.
std::string Quoted(const std::string& text);

// The library's sentence for its last error ("no space left on the device"):
// what a message about a failed library call ends with. Read it straight after
// the call that failed.
std::string LastReason();

// "vesk: WHAT: REASON" for a library call on path that failed, REASON being
// LastReason(). A path written like a vesk path whose name is not mounted
// ("app:x" without --mount app:=DIR) gets "'app:' is not mounted", as the
// library says it of that name, and a line on how to mount it. Returns kFailed.
int FailOn(const std::string& what, const std::string& path);
// The same for a reason the library gave as an answer rather than as a failure
// (a stat that found nothing): code instead of the last error.
int FailOn(const std::string& what, const std::string& path, int32_t code);

}  // namespace vesk

#endif  // VESK_MESSAGES_H
