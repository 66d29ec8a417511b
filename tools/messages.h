// What vesk says when something goes wrong, and the exit status that goes
// with it (GNU conventions: 0 done, 1 failed, 2 bad usage).
#ifndef VESK_MESSAGES_H
#define VESK_MESSAGES_H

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

// Why the library's last failing call failed, in the system's words where
// the system has them ("No space left on device").
std::string LastReason();

}  // namespace vesk

#endif  // VESK_MESSAGES_H
