// Writes that do not reach the file: the count a write reports, what a later
// write reports, and the flush and checked close that tell the host. Each case
// runs through a file handle and through a stream stub, which share the file.
//
// Three sources of failure: the platform table made to fail (every build), a
// device that is always full (/dev/full on Linux, and as Wine shows it), and a
// small file system that fills up (a tmpfs mounted here when running as root
// on Linux).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/api_helpers.h"
#include "api/file_access.h"
#include "support/platform_fault.h"
#include "support/small_file_system.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

struct Way {
  const char* label;
  bool stub;
};
constexpr Way kWays[] = {{"handle", false}, {"stub", true}};

class WriteFailure : public ::testing::Test {
 protected:
  void TearDown() override { veskFSUnmountPath("wf:"); }

  // dir must exist; the handle splits it from the name at ':'.
  std::unique_ptr<Access> Open(const Way& way, const std::string& dir, const std::string& name,
                               int32_t mode) {
    if (!way.stub) return OpenHandleAccess(dir + ":" + name, mode);
    veskFSUnmountPath("wf:");
    veskFSMountPath("wf:", dir.c_str());
    return OpenStubAccess("wf:" + name, mode);
  }

  TempDir temp_;
};

// ---- The platform table made to fail ----------------------------------------

// A short write: the count says what went, and from then on nothing is taken
// until a seek. The flush and the close report the loss for good.
TEST_F(WriteFailure, ShortWriteStopsWritingUntilASeek) {
  // A buffer's worth (4 KiB) or more goes straight to the OS.
  const std::string data(8192, 'w');
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.label);
    std::unique_ptr<Access> file = Open(way, temp_.path(), "f.bin", 4);
    ASSERT_NE(file, nullptr);
    {
      const PlatformFaults faults;
      ArmPlatformFault(1, FaultKind::kTransient);
      EXPECT_EQ(file->Write(data.data(), 8192), 4096u) << "the failing write moves half";
      ArmPlatformFault(0, FaultKind::kTransient);
      EXPECT_EQ(file->Write(data.data(), 10), 0u) << "taken after a failed write";
      EXPECT_EQ(PlatformCallsCounted(), 0) << "the refused write reached the runtime";
    }
    veskfsClearError();
    EXPECT_FALSE(file->Flush());
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_IO) << "the reason of the failed write";
    EXPECT_EQ(file->Write(data.data(), 10), 0u) << "a flush does not end the refusal";
    ASSERT_EQ(file->Seek(0, 2), 0);
    EXPECT_EQ(file->Write("after", 5), 5u) << "a seek puts the stream at a known place";
    EXPECT_FALSE(file->Flush()) << "the earlier loss is forgotten";
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(temp_.ReadFile("f.bin"), data.substr(0, 4096) + "after");
  }
}

TEST_F(WriteFailure, FailedFlushIsRemembered) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.label);
    std::unique_ptr<Access> file = Open(way, temp_.path(), "f.bin", 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("0123456789", 10), 10u);
    {
      const PlatformFaults faults;
      ArmPlatformFault(1, FaultKind::kTransient);
      EXPECT_FALSE(file->Flush());
      EXPECT_TRUE(PlatformFaultFired());
    }
    EXPECT_FALSE(file->Flush()) << "a flush that works does not undo the failure";
    EXPECT_EQ(file->Write("x", 1), 0u);
    EXPECT_FALSE(file->Close());
  }
}

TEST_F(WriteFailure, FailedCloseIsReported) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.label);
    std::unique_ptr<Access> file = Open(way, temp_.path(), "f.bin", 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("0123456789", 10), 10u);
    EXPECT_TRUE(file->Flush());
    const PlatformFaults faults;
    ArmPlatformFault(1, FaultKind::kTransient);
    EXPECT_FALSE(file->Close());
    EXPECT_TRUE(PlatformFaultFired());
    EXPECT_EQ(PlatformCallsCounted(), 1) << "after the flush, the close is one call";
  }
}

// Written and closed without a flush: the close writes the buffer out first,
// and a failure there is reported (one runtime's close reports it as success).
TEST_F(WriteFailure, FailedWritingOutAtTheCloseIsReported) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.label);
    std::unique_ptr<Access> file = Open(way, temp_.path(), "f.bin", 4);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("0123456789", 10), 10u);
    const PlatformFaults faults;
    ArmPlatformFault(1, FaultKind::kTransient);
    EXPECT_FALSE(file->Close());
    EXPECT_TRUE(PlatformFaultFired());
  }
}

// Without a failure both report success in every mode, also where nothing was
// written; a file that only reads has nothing to write out and is not asked to.
TEST_F(WriteFailure, SoundFilesFlushAndCloseTrue) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.label);
    for (int32_t mode = 0; mode <= 5; ++mode) {
      SCOPED_TRACE(mode);
      temp_.WriteFile("f.bin", "abc");
      std::unique_ptr<Access> file = Open(way, temp_.path(), "f.bin", mode);
      ASSERT_NE(file, nullptr);
      EXPECT_TRUE(file->Flush()) << "before any write";
      const bool writes = mode != 0;
      EXPECT_EQ(file->Write("xyz", 3), writes ? 3u : 0u);
      char buffer[4];
      file->Read(buffer, sizeof buffer);
      if (writes) {
        const PlatformFaults faults;
        EXPECT_TRUE(file->Flush());
      } else {
        const PlatformFaults faults;
        EXPECT_TRUE(file->Flush());
        EXPECT_EQ(PlatformCallsCounted(), 0) << "a reading file was flushed";
      }
      EXPECT_TRUE(file->Close());
    }
  }
}

// The OS is asked only where the buffer needs it: a file that reads makes one
// call for the first small read, which fills its buffer, and none for the
// reads the buffer serves; small writes wait in the buffer; a change of
// direction writes out what waits (placing the OS's position first) and the
// read after it refills; a refused direction makes none; a tell asks nothing,
// except after an appending write, which is written out and then told from
// the file's length. (Here for the counting shims this binary links.)
using RuntimeCalls = WriteFailure;
TEST_F(RuntimeCalls, OnePerOperationWhileTheDirectionStays) {
  enum Op { kRead, kWrite, kTell };
  const struct {
    int32_t mode;
    std::vector<Op> ops;
    std::vector<long> calls;  // counted for each op
  } cases[] = {
      {0, {kRead, kRead, kRead, kTell}, {1, 0, 0, 0}},
      {1, {kWrite, kWrite, kTell, kWrite}, {0, 0, 0, 0}},
      {3, {kRead, kRead, kWrite, kWrite, kRead, kRead}, {1, 0, 0, 0, 3, 0}},
      {0, {kRead, kWrite, kRead}, {1, 0, 0}},
      {1, {kWrite, kRead, kWrite}, {0, 0, 0}},
      // An appending write is written out before it is told.
      {5, {kWrite, kTell, kTell}, {0, 2, 0}},
  };
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.label);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mode);
      temp_.WriteFile("f.bin", std::string(64, 'r'));
      std::unique_ptr<Access> file = Open(way, temp_.path(), "f.bin", c.mode);
      ASSERT_NE(file, nullptr);
      std::vector<long> calls;
      const PlatformFaults faults;
      char buffer[4];
      for (const Op op : c.ops) {
        ArmPlatformFault(0, FaultKind::kTransient);  // counts from here
        if (op == kRead) file->Read(buffer, sizeof buffer);
        if (op == kWrite) file->Write("wwww", 4);
        if (op == kTell) file->Tell();
        calls.push_back(PlatformCallsCounted());
      }
      EXPECT_EQ(calls, c.calls);
    }
  }
}

TEST_F(WriteFailure, CheckedCloseOfAnEnumerationHandleClosesIt) {
  veskfsEnumHandle* walk = veskfsCreateEnum((temp_.path() + "/").c_str());
  ASSERT_NE(walk, nullptr);
  veskfsClearError();
  EXPECT_EQ(veskfsFlush(walk), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  veskfsClearError();
  EXPECT_EQ(veskfsCloseFileChecked(walk), 0);  // the leak checks see it released
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
}

// ---- A device that is always full ---------------------------------------------

TEST_F(WriteFailure, FullDevice) {
  const std::string dir = FullDeviceDirectory();
  if (dir.empty()) GTEST_SKIP() << "no device that is always full (/dev/full) here";
  const std::string big(256 * 1024, 'b');
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.label);
    {
      // A small write only fills the buffer; writing it out fails.
      std::unique_ptr<Access> file = Open(way, dir, "full", 1);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Write("hello\n", 6), 6u);
      EXPECT_FALSE(file->Flush());
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NO_SPACE);
      veskfsClearError();
      EXPECT_EQ(file->Write("hello\n", 6), 0u);
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NO_SPACE) << "a refused write says why";
      veskfsClearError();
      EXPECT_FALSE(file->Close());
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NO_SPACE);
    }
    {
      // One larger than any buffer fails while it is made, and is short.
      std::unique_ptr<Access> file = Open(way, dir, "full", 1);
      ASSERT_NE(file, nullptr);
      EXPECT_LT(file->Write(big.data(), static_cast<uint32_t>(big.size())), big.size());
      EXPECT_EQ(file->Write("0123456789", 10), 0u) << "counted as written, and lost";
      ASSERT_EQ(file->Seek(0, 0), 0);
      EXPECT_EQ(file->Write("0123456789", 10), 10u);
      EXPECT_FALSE(file->Flush());
      EXPECT_FALSE(file->Close());
    }
    {
      // Closed without a flush: the close is where the loss shows.
      std::unique_ptr<Access> file = Open(way, dir, "full", 1);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Write("hello\n", 6), 6u);
      EXPECT_FALSE(file->Close());
    }
  }
}

// ---- A file system that fills up (Linux, as root) -----------------------------

// Eight 3000-byte saves on 16 KiB: every one reports all of its bytes written
// (they go to the buffer), and the checked close tells which reached the file.
TEST_F(WriteFailure, SavesOnAFileSystemThatFillsUp) {
  const SmallFileSystem small(temp_, "16k");
  if (!small.mounted()) GTEST_SKIP() << small.why();
  const std::string save(3000, 's');
  int kept = 0;
  int lost = 0;
  for (int i = 0; i < 8; ++i) {
    const Way& way = kWays[i % 2];
    const std::string name = "save" + std::to_string(i) + ".dat";
    SCOPED_TRACE(name + " by " + way.label);
    std::unique_ptr<Access> file = Open(way, small.path(), name, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write(save.data(), 3000), 3000u) << "the bytes go to the buffer";
    const bool closed = file->Close();
    EXPECT_EQ(closed, temp_.ReadFile("small/" + name) == save)
        << "the checked close does not tell what reached the file";
    ++(closed ? kept : lost);
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(lost, 0) << "the file system did not fill up";
}

// A 1 MiB file system filled by one file: the write that fails is short, and
// the next one takes nothing, though the runtime would buffer it.
TEST_F(WriteFailure, WriteAfterTheFileSystemIsFull) {
  const SmallFileSystem small(temp_, "1m");
  if (!small.mounted()) GTEST_SKIP() << small.why();
  const std::string block(64 * 1024, 'f');
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.label);
    std::unique_ptr<Access> file = Open(way, small.path(), "fill.bin", 1);
    ASSERT_NE(file, nullptr);
    uint32_t last = 0;
    for (int i = 0; i < 64; ++i) {
      last = file->Write(block.data(), static_cast<uint32_t>(block.size()));
      if (last != block.size()) break;
    }
    ASSERT_LT(last, block.size()) << "1 MiB held 4 MiB";
    EXPECT_EQ(file->Write("0123456789", 10), 0u);
    EXPECT_FALSE(file->Flush());
    EXPECT_FALSE(file->Close());
  }
}

}  // namespace
}  // namespace veskfs::test
