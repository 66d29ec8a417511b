// Platform-call fault testing: every entry of the platform table is wrapped by
// a counting shim that can make the nth call fail, and a sweep fails the 1st,
// 2nd, ... call of one library call in turn.
//
// A failing shim gives its entry's failure without calling the OS, with the
// reason kIo (no reason of the OS's is behind it): pathType a missing entry,
// findFirst no search, findNext false, every other entry its reason alone.
// writeNext fails short: it writes half the bytes asked for (none of one).
// findClose and closeFile release what they were given, as the OS does when
// it reports a failed close, and then report the failure. (Conversions, comparisons and case
// folding are plain functions, not OS calls: nothing to fail.)
//
// Link platform_fault.cpp together with alloc_fault.cpp: the sweep also checks
// that a failing call leaves no block allocated.
#ifndef VESKFS_TESTS_SUPPORT_PLATFORM_FAULT_H
#define VESKFS_TESTS_SUPPORT_PLATFORM_FAULT_H

#include <functional>
#include <string>
#include <vector>

namespace veskfs::test {

class TempDir;

enum class FaultKind {
  kTransient,   // only the armed call fails
  kPersistent,  // the armed call and every later one fail
};

// Puts the shims in the platform table for the life of the object, and the
// table it found back afterwards.
class PlatformFaults {
 public:
  PlatformFaults();
  ~PlatformFaults();
  PlatformFaults(const PlatformFaults&) = delete;
  PlatformFaults& operator=(const PlatformFaults&) = delete;
};

// Makes the nth counted call from now fail (1: the very next one); 0 disarms.
void ArmPlatformFault(long nth, FaultKind kind);
// True once the armed call has failed.
bool PlatformFaultFired();
// Counted calls since the last ArmPlatformFault.
long PlatformCallsCounted();
// Failures injected since the program started (a persistent fault counts once
// per failing call).
long PlatformFaultsInjected();

// One call to sweep. Only attempt runs with faults armed; the other steps run
// with every call going to the OS.
struct PlatformSweep {
  std::function<void()> prepare = [] {};  // puts the state attempt starts from in place
  std::function<bool()> attempt;          // the call alone: true when it returned its success value
  // Looks at what the call left, given whether attempt succeeded: a short count's
  // position, a handle that works, a table unchanged. Optional.
  std::function<void(bool succeeded)> check;
  std::function<void()> cleanup = [] {};  // releases what attempt made
  // When set, the tree is compared before and after every failing run: nothing
  // may be changed or removed, and only the entries of mayStay (in the form of
  // TempDir::Listing) may be added.
  const TempDir* tree = nullptr;
  std::vector<std::string> mayStay;
  // A call that makes no counted platform call (there is nothing to sweep;
  // the sweep checks that it stays so).
  bool makesNoCalls = false;
};

// Sweeps transient, then persistent faults through the call: run n fails the
// nth counted call. Every run in which the fault happened must return the
// failure value and leave the tree as the rules allow, unless the call absorbed
// the fault (a retry that worked) and succeeded: then check must find the result
// sound. After cleanup, every run must leave the live-allocation and descriptor
// counts where they were before prepare (what an operation keeps in the handle
// it works on, such as an open search, is the handle's until cleanup). The
// sweep of a kind ends with the first run that makes fewer than n counted
// calls, which must succeed.
//
// Returns the runs in which a fault was injected, and prints them with the
// calls counted and the runs in which the call absorbed the fault.
long SweepPlatformCalls(const PlatformSweep& sweep, const std::string& label = std::string());

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_PLATFORM_FAULT_H
