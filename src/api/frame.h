// What every exported function shares: nothing thrown inside the library ever
// crosses the C boundary. Out of memory (or anything else thrown) becomes the
// function's failure value; whatever the call had allocated is owned by RAII
// locals and so already released.
#ifndef VESKFS_API_FRAME_H
#define VESKFS_API_FRAME_H

#include <utility>

namespace veskfs {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void GuardedVoid(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

inline bool HasText(const char* text) {
  return text != nullptr && text[0] != '\0';
}

}  // namespace veskfs

#endif  // VESKFS_API_FRAME_H
