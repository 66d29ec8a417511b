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
using platform::Calls;
using platform::FindHandle;
using platform::FindRecord;

// The shims run inside library calls that the sweep measures: they allocate
// nothing and keep their state in plain globals (the sweeps run on one thread).
Calls gReal;
long gCounted = 0;
long gArmedAt = 0;  // 0: nothing armed
FaultKind gKind = FaultKind::kTransient;
bool gFired = false;
long gInjected = 0;

bool gLastFailed = false;  // the last counted call was made to fail

bool Fail() {
  ++gCounted;
  gLastFailed = false;
  if (gArmedAt == 0) return false;
  const bool fail = gKind == FaultKind::kTransient ? gCounted == gArmedAt : gCounted >= gArmedAt;
  if (fail) {
    gFired = true;
    gLastFailed = true;
    ++gInjected;
  }
  return fail;
}

uint32_t FaultyAttributes(const platform::PathUnit* path) {
  return Fail() ? platform::kInvalidAttributes : gReal.getFileAttributes(path);
}
int FaultyCreateDirectory(const platform::PathUnit* path) {
  return Fail() ? 0 : gReal.createDirectory(path);
}
std::FILE* FaultyOpen(const platform::PathUnit* path, const char16_t* mode) {
  return Fail() ? nullptr : gReal.openStream(path, mode);
}
size_t FaultyRead(void* buffer, size_t size, size_t count, std::FILE* stream) {
  return gReal.readStream(buffer, size, Fail() ? count / 2 : count, stream);
}
size_t FaultyWrite(const void* buffer, size_t size, size_t count, std::FILE* stream) {
  return gReal.writeStream(buffer, size, Fail() ? count / 2 : count, stream);
}
int64_t FaultyTell(std::FILE* stream) {
  return Fail() ? -1 : gReal.tellStream(stream);
}
int FaultySeek(std::FILE* stream, int64_t offset, int origin) {
  return Fail() ? -1 : gReal.seekStream(stream, offset, origin);
}
int64_t FaultySize(std::FILE* stream) {
  return Fail() ? -1 : gReal.sizeStream(stream);
}
int FaultyFlush(std::FILE* stream) {
  return Fail() ? EOF : gReal.flushStream(stream);
}
int FaultyClose(std::FILE* stream) {
  const bool fail = Fail();
  const int result = gReal.closeStream(stream);
  return fail ? EOF : result;
}
FindHandle FaultyFindFirst(const char* pattern, FindRecord* record) {
  return Fail() ? platform::kNoSearch : gReal.findFirst(pattern, record);
}
int FaultyFindNext(FindHandle handle, FindRecord* record) {
  return Fail() ? -1 : gReal.findNext(handle, record);
}
int FaultyFindClose(FindHandle handle) {
  const bool fail = Fail();
  const int result = gReal.findClose(handle);
  return fail ? -1 : result;
}
int FaultyFindInfo(FindHandle handle, const FindRecord* record, FileInfo* info) {
  return Fail() ? -1 : gReal.findInfo(handle, record, info);
}
int FaultyStat(const platform::PathUnit* path, FileInfo* info) {
  return Fail() ? -1 : gReal.statPath(path, info);
}
// An injected failure has no reason of the OS's behind it: it reads as an I/O
// error.
ErrorCode FaultyLastError() {
  return gLastFailed ? ErrorCode::kIo : gReal.lastError();
}

platform::FileHandle FaultyOpenFile(const platform::PathUnit* path) {
  return Fail() ? platform::kNoFile : gReal.openFile(path);
}
int64_t FaultyFileSize(platform::FileHandle file) {
  return Fail() ? -1 : gReal.fileSize(file);
}
int64_t FaultyReadAt(platform::FileHandle file, void* buffer, uint32_t count, uint64_t offset) {
  return Fail() ? -1 : gReal.readAt(file, buffer, count, offset);
}
int FaultyCloseFile(platform::FileHandle file) {
  const bool fail = Fail();
  const int result = gReal.closeFile(file);
  return fail ? -1 : result;
}
platform::FileHandle FaultyOpenRead(const platform::PathUnit* path, int64_t* size) {
  return Fail() ? platform::kNoFile : gReal.openRead(path, size);
}
int64_t FaultyReadNext(platform::FileHandle file, void* buffer, uint32_t count) {
  return Fail() ? -1 : gReal.readNext(file, buffer, count);
}
int64_t FaultySeekFile(platform::FileHandle file, int64_t offset, int origin) {
  return Fail() ? -1 : gReal.seekFile(file, offset, origin);
}

// Every file and directory below the tree's root, a file with its content.
std::map<std::string, std::string> TreeState(const TempDir& tree) {
  std::map<std::string, std::string> state;
  const fs::path root = U8(tree.path());
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).generic_u8string();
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

constexpr long kMaxRuns = 10000;

}  // namespace

PlatformFaults::PlatformFaults() {
  gReal = platform::calls();
  Calls& table = platform::calls();
  table.getFileAttributes = FaultyAttributes;
  table.createDirectory = FaultyCreateDirectory;
  table.openStream = FaultyOpen;
  table.readStream = FaultyRead;
  table.writeStream = FaultyWrite;
  table.tellStream = FaultyTell;
  table.seekStream = FaultySeek;
  table.flushStream = FaultyFlush;
  table.closeStream = FaultyClose;
  table.findFirst = FaultyFindFirst;
  table.findNext = FaultyFindNext;
  table.findClose = FaultyFindClose;
  table.sizeStream = FaultySize;
  table.findInfo = FaultyFindInfo;
  table.statPath = FaultyStat;
  table.lastError = FaultyLastError;
  table.openFile = FaultyOpenFile;
  table.fileSize = FaultyFileSize;
  table.readAt = FaultyReadAt;
  table.closeFile = FaultyCloseFile;
  table.openRead = FaultyOpenRead;
  table.readNext = FaultyReadNext;
  table.seekFile = FaultySeekFile;
  // eofStream and errorStream stay as they are: see the header.
}

PlatformFaults::~PlatformFaults() {
  ArmPlatformFault(0, FaultKind::kTransient);
  platform::calls() = gReal;
}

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

long SweepPlatformCalls(const PlatformSweep& sweep, const std::string& label) {
  const PlatformFaults shims;
  long faultedRuns = 0;
  long absorbed = 0;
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
        if (!sweep.makesNoCalls && counted == 0) ADD_FAILURE() << where() << " nothing was swept";
      } else {
        ++faultedRuns;
        if (succeeded) {
          ++absorbed;  // a retry, or a close that released anyway: check judges it
        } else if (sweep.tree != nullptr) {
          const std::string damage = TreeDamage(treeBefore, TreeState(*sweep.tree), sweep.mayStay);
          if (!damage.empty()) ADD_FAILURE() << where() << " on disk," << damage;
        }
      }
      if (sweep.check) sweep.check(succeeded);
      sweep.cleanup();
      ReleaseNameArrays();
      // A failure recorded above allocates too; the counts mean something only
      // while there is none.
      if (!::testing::Test::HasFailure()) {
        const long live = LiveAllocations();
        const int descriptors = OpenDescriptors();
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
    if (run > kMaxRuns) ADD_FAILURE() << "still calling the platform after " << kMaxRuns << " runs";
    if (::testing::Test::HasFailure()) break;
  }

  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::printf("[ faults   ] %s.%s%s%s%s: %ld calls, %ld faulted runs, %ld absorbed\n",
              test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?",
              label.empty() ? "" : " [", label.c_str(), label.empty() ? "" : "]", calls,
              faultedRuns, absorbed);
  return faultedRuns;
}

}  // namespace veskfs::test
