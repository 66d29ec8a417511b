#include "fs/name_array.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "os/os.h"

namespace veskfs {
namespace {

// Every array is made at least this big, so any array given back can hold a
// name of up to this many bytes with its NUL, whatever it held before: its
// text is never read (the host may have written anything into it). A longer
// name gets an array of its own size, which can be kept for a short one.
constexpr size_t kKeptBytes = 64;

// A thread's kept array. Only the thread that holds the slot touches kept,
// until the thread ends or the library is unloaded; held, and the handing of
// a slot from one thread to the next, are under gSlotsLock.
struct ThreadSlot : platform::ThreadValue {
  char* kept = nullptr;
  bool held = false;
};

// Slots for this many threads at once; a thread that finds none free (and any
// thread before the key is made or after unload) keeps its array in gShared.
constexpr size_t kSlots = 64;

std::mutex gSlotsLock;
ThreadSlot gSlots[kSlots];
// What a thread that found no free slot holds, so that it looks only once.
ThreadSlot gNoSlot;

platform::ThreadKey gKey = 0;
// Whether gKey can be asked: from the key's making until unload.
std::atomic<bool> gKeyReady{false};

// The array kept by threads without a slot, or null. An exchange moves it
// between threads whole: no array is ever held twice.
std::atomic<char*> gShared{nullptr};
std::atomic<bool> gUnloaded{false};

// As a thread ends, its slot's array goes back to the heap and the slot to
// the next thread.
void ReleaseAtThreadEnd(platform::ThreadValue* value) {
  auto* slot = static_cast<ThreadSlot*>(value);
  std::lock_guard<std::mutex> lock(gSlotsLock);
  delete[] slot->kept;
  slot->kept = nullptr;
  slot->held = false;
}

// gNoSlot's hook: a thread without a slot keeps no array of its own.
void ReleaseNothing(platform::ThreadValue*) {}

ThreadSlot* OwnSlot() {
  if (!gKeyReady.load(std::memory_order_acquire)) return nullptr;
  return static_cast<ThreadSlot*>(platform::GetThreadValue(gKey));
}

// A free slot for the calling thread, or gNoSlot when there is none; null when
// the key cannot be asked (or the thread cannot hold a value under it).
[[gnu::noinline]] ThreadSlot* ClaimSlot() {
  std::lock_guard<std::mutex> lock(gSlotsLock);
  if (!gKeyReady.load(std::memory_order_relaxed)) return nullptr;
  ThreadSlot* claimed = &gNoSlot;
  for (ThreadSlot& slot : gSlots) {
    if (!slot.held) {
      claimed = &slot;
      break;
    }
  }
  if (!platform::SetThreadValue(gKey, claimed)) return nullptr;
  claimed->held = claimed != &gNoSlot;
  return claimed;
}

// The key is made as the library is loaded and deleted as it is unloaded,
// when every thread's kept array goes back to the heap, and names given back
// later go straight there.
struct KeyWhileLoaded {
  KeyWhileLoaded() {
    gNoSlot.atThreadEnd = ReleaseNothing;
    for (ThreadSlot& slot : gSlots) slot.atThreadEnd = ReleaseAtThreadEnd;
    if (platform::CreateThreadKey(&gKey)) gKeyReady.store(true);
  }
  ~KeyWhileLoaded() {
    gUnloaded.store(true);
    bool hadKey;
    {
      std::lock_guard<std::mutex> lock(gSlotsLock);
      hadKey = gKeyReady.exchange(false);
      for (ThreadSlot& slot : gSlots) {
        delete[] slot.kept;
        slot.kept = nullptr;
        slot.held = false;
      }
    }
    if (hadKey) platform::DeleteThreadKey(gKey);
    delete[] gShared.exchange(nullptr);
  }
} gKeyWhileLoaded;

// The way of a thread without a slot of its own, or whose slot is empty, or
// of a long name: apart, so that the common way stays short. A thread without
// a slot takes the shared array; anything else a new one.
[[gnu::noinline]] char* TakeSharedOrNew(size_t bytes) {
  if (bytes > kKeptBytes) return new char[bytes];
  const ThreadSlot* slot = OwnSlot();
  if (slot == nullptr || slot == &gNoSlot) {
    if (char* kept = gShared.exchange(nullptr, std::memory_order_acquire)) return kept;
  }
  return new char[kKeptBytes];
}

// The way back of an array from a thread that has not claimed its slot yet
// (it claims one now), or has none: kept in the slot, else as the shared
// array, else (after unload) released.
[[gnu::noinline]] void KeepInClaimedSlotOrShared(char* array) {
  if (array == nullptr) return;
  ThreadSlot* slot = OwnSlot();
  if (slot == nullptr && gKeyReady.load(std::memory_order_relaxed)) slot = ClaimSlot();
  if (slot != nullptr && slot != &gNoSlot) {
    delete[] slot->kept;
    slot->kept = array;
    return;
  }
  if (gUnloaded.load(std::memory_order_relaxed)) {
    delete[] array;
    return;
  }
  delete[] gShared.exchange(array, std::memory_order_acq_rel);
}

// The thread's kept array when it holds one (gNoSlot never does).
inline char* TakeArray(size_t bytes) {
  if (bytes <= kKeptBytes) {
    if (ThreadSlot* slot = OwnSlot()) {
      if (char* kept = slot->kept) {
        slot->kept = nullptr;
        return kept;
      }
    }
  }
  return TakeSharedOrNew(bytes);
}

}  // namespace

char* NewNameArray(const char* text, size_t length) {
  char* array = TakeArray(length + 1);
  std::memcpy(array, text, length);
  array[length] = '\0';
  return array;
}

char* NewFullNameArray(std::string_view prefix, std::string_view name, bool directory) {
  const char last = !name.empty() ? name.back() : !prefix.empty() ? prefix.back() : '\0';
  const bool slash = directory && last != '/';
  char* array = TakeArray(prefix.size() + name.size() + (slash ? 1 : 0) + 1);
  char* at = array;
  // An empty piece may have no bytes at all to point at.
  if (!prefix.empty()) std::memcpy(at, prefix.data(), prefix.size());
  at += prefix.size();
  if (!name.empty()) std::memcpy(at, name.data(), name.size());
  at += name.size();
  if (slash) *at++ = '/';
  *at = '\0';
  return array;
}

void ReturnNameArray(char* array) {
  ThreadSlot* slot = OwnSlot();
  if (array != nullptr && slot != nullptr && slot != &gNoSlot) {
    char* before = slot->kept;
    slot->kept = array;
    delete[] before;
    return;
  }
  KeepInClaimedSlotOrShared(array);
}

void ReleaseNameArrays() {
  ThreadSlot* slot = OwnSlot();
  if (slot != nullptr && slot != &gNoSlot) {
    delete[] slot->kept;
    slot->kept = nullptr;
  }
  delete[] gShared.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace veskfs
