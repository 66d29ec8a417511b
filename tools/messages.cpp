#include "messages.h"

#include <cstdio>

namespace vesk {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\n", message.c_str());
  return kFailed;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\nTry 'vesk --help'.\n", message.c_str());
  return kUsage;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

}  // namespace vesk
