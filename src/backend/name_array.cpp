#include "backend/name_array.h"

#include <atomic>

namespace veskfs {
namespace {

// Every array is made at least this big, so any array given back can hold a
// name of up to this many bytes with its NUL, whatever it held before: its
// text is never read (the host may have written anything into it). A longer
// name gets an array of its own size, which can be kept for a short one.
constexpr size_t kKeptBytes = 64;

// The kept array, or null. An exchange moves it between threads whole: one
// thread takes it, another gives one back, and no array is ever held twice.
std::atomic<char*> gKept{nullptr};
std::atomic<bool> gUnloaded{false};

// At unload (or the end of the process) the kept array goes back to the heap,
// and names given back later go straight there.
struct ReleaseAtUnload {
  ~ReleaseAtUnload() {
    gUnloaded.store(true);
    ReleaseNameArrays();
  }
} gReleaseAtUnload;

}  // namespace

char* TakeNameArray(size_t bytes) {
  if (bytes > kKeptBytes) return new char[bytes];
  if (char* kept = gKept.exchange(nullptr, std::memory_order_acquire)) return kept;
  return new char[kKeptBytes];
}

void ReturnNameArray(char* array) {
  if (array == nullptr) return;
  if (gUnloaded.load(std::memory_order_relaxed)) {
    delete[] array;
    return;
  }
  delete[] gKept.exchange(array, std::memory_order_acq_rel);
}

void ReleaseNameArrays() {
  delete[] gKept.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace veskfs
