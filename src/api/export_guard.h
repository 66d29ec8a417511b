// What every exported function shares: nothing thrown inside the library ever
// crosses the C boundary. Out of memory (or anything else thrown) becomes the
// function's failure value and the thread's last error; whatever the call had
// allocated is owned by RAII locals and so already released.
#ifndef VESKFS_API_EXPORT_GUARD_H
#define VESKFS_API_EXPORT_GUARD_H

#include <cstdint>
#include <new>
#include <utility>

#include "core/error.h"

namespace veskfs {

// The last error for whatever was thrown.
inline void SetErrorFromThrown() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    SetError(ErrorCode::kOutOfMemory);
  } catch (...) {
    SetError(ErrorCode::kIo);
  }
}

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    SetErrorFromThrown();
    return failure;
  }
}

template <typename Body>
void GuardedVoid(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    SetErrorFromThrown();
  }
}

inline bool HasText(const char* text) {
  return text != nullptr && text[0] != '\0';
}

}  // namespace veskfs

#endif  // VESKFS_API_EXPORT_GUARD_H
