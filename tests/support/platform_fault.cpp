/*
 * Counts the platform calls that library code makes and turns chosen ones into failures, then
 * repeats one library operation with the failure a call later each time. The shims take the places
 * in platform::Calls() and share one counter through Fail(), so call numbers run across all kinds
 * of call together. A shim that is not told to fail passes its arguments on to the saved table
 * gReal. The sweep arms a fault, runs the attempt and reads the counters before it disarms,
 * because arming and disarming both reset them. Around that it compares the tree on disk, the live
 * allocations and the open descriptors with what they were before.
 */
#include "support/platform_fault.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "fs/name_array.h"
#include "os/os.h"
#include "support/alloc_fault.h"
#include "support/temp_dir.h"

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;
using platform::FindHandle;
using platform::FindRecord;
using platform::PathUnit;
using platform::Syscalls;

// The shims run inside library calls that the sweep measures: they allocate
// nothing and keep their state in plain globals (the sweeps run on one thread).
Syscalls gReal;
long gCounted = 0;
long gArmedAt = 0;  // 0: nothing armed
FaultKind gKind = FaultKind::kTransient;
bool gFired = false;
long gInjected = 0;

// Gives the current call its number and decides whether it fails. A shim must ask exactly once per
// call, or the numbers of all later calls shift. Calls are counted even when nothing is armed.
// Armed at 3, a transient fault fails call 3 alone, a persistent one calls 3, 4, 5 and so on.
bool Fail() {
  ++gCounted;
  if (gArmedAt == 0) return false;
  const bool fail = gKind == FaultKind::kTransient ? gCounted == gArmedAt : gCounted >= gArmedAt;
  if (fail) {
    gFired = true;
    ++gInjected;
  }
  return fail;
}

// An injected failure has no reason of the OS's behind it: it reads as an I/O
// error.
constexpr ErrorCode kInjected = ErrorCode::kIo;

// Sets the type along with the reason, so that a caller that looks only at the type does not act
// on a value left from before.
ErrorCode FaultyPathType(const PathUnit* path, FileType* type) {
  if (!Fail()) return gReal.pathType(path, type);
  *type = FileType::kMissing;
  return kInjected;
}
ErrorCode FaultyCreateDirectory(const PathUnit* path) {
  return Fail() ? kInjected : gReal.createDirectory(path);
}
FindHandle FaultyFindFirst(const char* directory, const char* prefix, FindRecord* record) {
  return Fail() ? platform::kNoSearch : gReal.findFirst(directory, prefix, record);
}
bool FaultyFindNext(FindHandle handle, FindRecord* record) {
  return Fail() ? false : gReal.findNext(handle, record);
}
// The real close happens whether or not the fault fires: a handle kept open here would be blamed
// on the library when the sweep counts what is left.
ErrorCode FaultyFindClose(FindHandle handle) {
  const bool fail = Fail();
  const ErrorCode result = gReal.findClose(handle);
  return fail ? kInjected : result;
}
ErrorCode FaultyFindInfo(FindHandle handle, const FindRecord* record, FileInfo* info) {
  return Fail() ? kInjected : gReal.findInfo(handle, record, info);
}
ErrorCode FaultyStat(const PathUnit* path, FileInfo* info) {
  return Fail() ? kInjected : gReal.statPath(path, info);
}
ErrorCode FaultyOpenFile(const PathUnit* path, const platform::OpenRequest& request,
                         platform::FileHandle* file, int64_t* size) {
  return Fail() ? kInjected : gReal.openFile(path, request, file, size);
}
ErrorCode FaultyFileSize(platform::FileHandle file, int64_t* size) {
  return Fail() ? kInjected : gReal.fileSize(file, size);
}
ErrorCode FaultyReadAt(platform::FileHandle file, void* buffer, uint32_t count, uint64_t offset,
                       uint32_t* done) {
  return Fail() ? kInjected : gReal.readAt(file, buffer, count, offset, done);
}
ErrorCode FaultyCloseFile(platform::FileHandle file) {
  const bool fail = Fail();
  const ErrorCode result = gReal.closeFile(file);
  return fail ? kInjected : result;
}
ErrorCode FaultyReadNext(platform::FileHandle file, void* buffer, uint32_t count, uint32_t* done) {
  return Fail() ? kInjected : gReal.readNext(file, buffer, count, done);
}
ErrorCode FaultyWriteNext(platform::FileHandle file, const void* buffer, uint32_t count,
                          uint32_t* done) {
  if (!Fail()) return gReal.writeNext(file, buffer, count, done);
  // *done comes from the real, shorter call, so the caller meets an error and a partial write
  // together: of 7 bytes asked for, 3 are passed on. The real result is dropped, since kInjected
  // is reported in either case.
  gReal.writeNext(file, buffer, count / 2, done);
  return kInjected;
}
ErrorCode FaultySeekFile(platform::FileHandle file, int64_t offset, int origin, int64_t* position) {
  return Fail() ? kInjected : gReal.seekFile(file, offset, origin, position);
}
ErrorCode FaultyEntryIdentity(const PathUnit* path, platform::EntryIdentity* identity) {
  return Fail() ? kInjected : gReal.entryIdentity(path, identity);
}
ErrorCode FaultyWalkUpIdentities(const PathUnit* path, platform::IdentityVisitor visit,
                                 void* context) {
  return Fail() ? kInjected : gReal.walkUpIdentities(path, visit, context);
}
ErrorCode FaultyRemoveFile(const PathUnit* path) {
  return Fail() ? kInjected : gReal.removeFile(path);
}
ErrorCode FaultyRemoveDirectory(const PathUnit* path) {
  return Fail() ? kInjected : gReal.removeDirectory(path);
}
ErrorCode FaultyRenameEntry(const PathUnit* from, const PathUnit* to) {
  return Fail() ? kInjected : gReal.renameEntry(from, to);
}
ErrorCode FaultyUserDataFolder(PathString* folder) {
  return Fail() ? kInjected : gReal.userDataFolder(folder);
}
ErrorCode FaultyExecutablePath(PathString* path) {
  return Fail() ? kInjected : gReal.executablePath(path);
}
ErrorCode FaultyDirectoryStamp(const PathUnit* path, platform::DirectoryStamp* stamp) {
  return Fail() ? kInjected : gReal.directoryStamp(path, stamp);
}
ErrorCode FaultyListDirectory(const PathUnit* path, platform::DirectoryStamp* stamp,
                              platform::ListedNameVisitor visit, void* context) {
  return Fail() ? kInjected : gReal.listDirectory(path, stamp, visit, context);
}

// Every file and directory below the tree's root, a file with its content.
std::map<std::string, std::string> TreeState(const TempDir& tree) {
  std::map<std::string, std::string> state;
  const fs::path root = U8(tree.path());
  // Walks with std::filesystem, not through the platform table, so these reads are neither counted
  // nor made to fail.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).generic_u8string();
    // The trailing slash keeps a directory apart from a file of the same name: if one replaces the
    // other, the comparison sees a removal and an addition.
    if (entry.is_directory()) {
      state[name + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      state[name] = content.str();
    }
  }
  return state;
}

// What a failing run did to the tree beyond what the rules allow; empty when
// nothing.
std::string TreeDamage(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after,
                       const std::vector<std::string>& mayStay) {
  // Excuses additions only: an entry named here that existed before must still be there with the
  // same content. A directory needs its trailing slash to match the keys of TreeState.
  const std::set<std::string> allowed(mayStay.begin(), mayStay.end());
  std::string damage;
  for (const auto& [name, content] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      damage += " removed " + name + ";";
    } else if (found->second != content) {
      damage += " changed " + name + ";";
    }
  }
  for (const auto& [name, content] : after) {
    if (before.count(name) == 0 && allowed.count(name) == 0) damage += " added " + name + ";";
  }
  return damage;
}

// Stops a sweep whose fault still fires however late it is armed, as in an operation that retries
// without end.
constexpr long kMaxRuns = 10000;

}  // namespace

// The whole table is saved before an entry changes, because the shims call through that copy. Two
// of these objects must not overlap: the second would save the shims as gReal, and a shim would
// then call itself without end. SweepPlatformCalls makes its own, so its caller must not hold one.
PlatformFaults::PlatformFaults() {
  gReal = platform::Calls();
  Syscalls& table = platform::Calls();
  table.pathType = FaultyPathType;
  table.createDirectory = FaultyCreateDirectory;
  table.findFirst = FaultyFindFirst;
  table.findNext = FaultyFindNext;
  table.findClose = FaultyFindClose;
  table.findInfo = FaultyFindInfo;
  table.statPath = FaultyStat;
  table.openFile = FaultyOpenFile;
  table.fileSize = FaultyFileSize;
  table.readAt = FaultyReadAt;
  table.closeFile = FaultyCloseFile;
  table.readNext = FaultyReadNext;
  table.writeNext = FaultyWriteNext;
  table.seekFile = FaultySeekFile;
  table.entryIdentity = FaultyEntryIdentity;
  table.walkUpIdentities = FaultyWalkUpIdentities;
  table.removeFile = FaultyRemoveFile;
  table.removeDirectory = FaultyRemoveDirectory;
  table.renameEntry = FaultyRenameEntry;
  table.userDataFolder = FaultyUserDataFolder;
  table.executablePath = FaultyExecutablePath;
  table.directoryStamp = FaultyDirectoryStamp;
  table.listDirectory = FaultyListDirectory;
}

// Puts back the whole table, so an entry replaced while the shims were in place is reset too.
PlatformFaults::~PlatformFaults() {
  ArmPlatformFault(0, FaultKind::kTransient);
  platform::Calls() = gReal;
}

// Starts a fresh count, so nth is relative to this moment; a negative nth disarms just as 0 does.
// gInjected keeps its total.
void ArmPlatformFault(long nth, FaultKind kind) {
  gCounted = 0;
  gFired = false;
  gArmedAt = nth > 0 ? nth : 0;
  gKind = kind;
}

bool PlatformFaultFired() {
  return gFired;
}

long PlatformCallsCounted() {
  return gCounted;
}

long PlatformFaultsInjected() {
  return gInjected;
}

// With an attempt that makes 4 calls, runs 1 to 4 each fail the call of their own number. Run 5
// reaches no fifth call, so nothing fires: every call has had its turn, and that kind of fault is
// done.
long SweepPlatformCalls(const PlatformSweep& sweep, const std::string& label) {
  // Stays in place for the whole sweep, so prepare, check and cleanup pass through the shims as
  // well; what they count is thrown away when the next attempt is armed.
  const PlatformFaults shims;
  long faultedRuns = 0;
  long absorbed = 0;
  // Set by the undisturbed run of each kind, so the summary prints the count of the persistent
  // sweep, which comes last.
  long calls = 0;
  for (const FaultKind kind : {FaultKind::kTransient, FaultKind::kPersistent}) {
    const char* kindName = kind == FaultKind::kTransient ? "transient" : "persistent";
    long run = 1;
    for (; run <= kMaxRuns; ++run) {
      // The tree is read before the counts are taken, so that its listing is
      // not counted. The counts go from before prepare to after cleanup: what
      // an operation leaves in the handle it works on (an open search) is the
      // handle's, and cleanup puts the handle back.
      std::map<std::string, std::string> treeBefore;
      if (sweep.tree != nullptr) treeBefore = TreeState(*sweep.tree);
      // A name given back is kept for the next one (backend/name_array.h):
      // released before each count.
      ReleaseNameArrays();
      const long liveBefore = LiveAllocations();
      const int descriptorsBefore = OpenDescriptors();
      sweep.prepare();

      ArmPlatformFault(run, kind);
      const bool succeeded = sweep.attempt();
      const bool fired = PlatformFaultFired();
      const long counted = PlatformCallsCounted();
      ArmPlatformFault(0, kind);

      // Made only for a message: a string held across the counts would be counted.
      const auto where = [&] {
        return std::string(kindName) + (fired ? " fault at call " : " run ") + std::to_string(run) +
               (succeeded ? " (call succeeded):" : " (call failed):");
      };
      if (!fired) {
        // Fewer than `run` calls: the undisturbed call.
        calls = counted;
        if (!succeeded) ADD_FAILURE() << where() << " it fails with no fault injected";
        if (sweep.makesNoCalls && counted != 0)
          ADD_FAILURE() << where() << " it calls the platform";
        // A sweep over no calls would pass without having tested anything, so the caller has to
        // announce that case with makesNoCalls.
        if (!sweep.makesNoCalls && counted == 0) ADD_FAILURE() << where() << " nothing was swept";
      } else {
        ++faultedRuns;
        if (succeeded) {
          ++absorbed;  // a retry, or a close that released anyway: check judges it
        } else if (sweep.tree != nullptr) {
          // Compared only after a failed attempt, since a successful one may change the tree as it
          // is meant to.
          const std::string damage = TreeDamage(treeBefore, TreeState(*sweep.tree), sweep.mayStay);
          if (!damage.empty()) ADD_FAILURE() << where() << " on disk," << damage;
        }
      }
      // Also runs after the undisturbed attempt, and before cleanup takes away what it looks at.
      if (sweep.check) sweep.check(succeeded);
      sweep.cleanup();
      ReleaseNameArrays();
      // A failure recorded above allocates too; the counts mean something only
      // while there is none.
      if (!::testing::Test::HasFailure()) {
        const long live = LiveAllocations();
        const int descriptors = OpenDescriptors();
        // A negative difference is reported too: the run then released something that was there
        // before it.
        if (live != liveBefore)
          ADD_FAILURE() << where() << " " << live - liveBefore << " block(s) left";
        if (descriptors != descriptorsBefore) {
          ADD_FAILURE() << where() << " " << descriptors - descriptorsBefore
                        << " descriptor(s) left";
        }
      }
      // The first bad run tells the story; the rest would repeat it.
      if (!fired || ::testing::Test::HasFailure()) break;
    }
    // Leaving by break keeps run at kMaxRuns or below, so a larger value means that the fault
    // fired in every run.
    if (run > kMaxRuns) ADD_FAILURE() << "still calling the platform after " << kMaxRuns << " runs";
    // HasFailure covers the whole running test, so a failure recorded before the sweep also ends
    // it after a single run.
    if (::testing::Test::HasFailure()) break;
  }

  // Null when no test is running; the summary then shows a question mark for each name.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::printf("[ faults   ] %s.%s%s%s%s: %ld calls, %ld faulted runs, %ld absorbed\n",
              test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?",
              label.empty() ? "" : " [", label.c_str(), label.empty() ? "" : "]", calls,
              faultedRuns, absorbed);
  return faultedRuns;
}

}  // namespace veskfs::test
