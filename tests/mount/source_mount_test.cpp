// Archives that are no file of the system: held in memory, read through a
// host's stub, and a file of another mount (a zip inside a zip, stored or
// deflated, inside a layered or case-insensitive name). What each reads,
// when the host's memory or stub is handed back, and what fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mount/mount_fixture.h"
#include "support/stored_writer.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

constexpr uint32_t kAppend = VESKFS_MOUNT_APPEND;
constexpr uint32_t kNoCase = VESKFS_MOUNT_CASE_INSENSITIVE;

std::string Big(size_t bytes) {
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i) text += "row " + std::to_string(i * 31 % 977) + ";";
  text.resize(bytes);
  return text;
}

// The archive every source below holds: stored and deflated entries, one of
// them long enough that a deflated outer entry is read back and forth.
std::string InnerArchive() {
  return MakeZip({{"levels/1.txt", "inner 1", true},
                  {"levels/2.txt", "inner 2"},
                  {"Readme.TXT", "inner readme"},
                  {"big.txt", Big(300000), true}});
}

// What each source must read of InnerArchive() under the mount name.
void ExpectInnerArchive(const std::string& name) {
  const struct {
    const char* path;
    std::string content;
  } reads[] = {
      {"levels/1.txt", "inner 1"}, {"levels/2.txt", "inner 2"}, {"Readme.TXT", "inner readme"},
      {"big.txt", Big(300000)},    {"missing.txt", "(none)"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(name + r.path);
    EXPECT_EQ(ReadThroughStub(name + r.path), r.content);
  }
  veskfsInfo info{};
  ASSERT_EQ(veskFSStat((name + "big.txt").c_str(), &info), 1);
  EXPECT_EQ(info.type, VESKFS_TYPE_FILE);
  EXPECT_EQ(info.size, 300000);
  EXPECT_EQ(info.flags & VESKFS_INFO_READ_ONLY, VESKFS_INFO_READ_ONLY);
  bool opened = false;
  std::vector<Listed> top = ListVeskPath(name, &opened);
  ASSERT_TRUE(opened);
  std::sort(top.begin(), top.end());
  const std::vector<Listed> expected{
      {name + "Readme.TXT", false}, {name + "big.txt", false}, {name + "levels/", true}};
  EXPECT_EQ(top, expected);
}

// The host's side of veskFSMountMemory: bytes it owns, and what its release
// callback was told. The release overwrites the bytes, as a host that frees
// them would leave them, so that any read after it shows.
struct HostMemory {
  explicit HostMemory(std::string bytes_) : bytes(std::move(bytes_)) {}
  std::string bytes;
  int released = 0;
  const void* releasedData = nullptr;

  static void VESKFS_CALL Release(void* data, void* context) {
    auto* memory = static_cast<HostMemory*>(context);
    ++memory->released;
    memory->releasedData = data;
    std::fill(memory->bytes.begin(), memory->bytes.end(), '\xAB');
  }
  veskfsBool Mount(const char* name, uint32_t flags) {
    return veskFSMountMemory(name, bytes.data(), bytes.size(), flags, Release, this);
  }
};

// A host's own stream over bytes it holds, with its own callbacks, counting
// what the library asks of it.
struct HostStream {
  explicit HostStream(std::string bytes_) : bytes(std::move(bytes_)) {
    stub = StreamStub{Read, Write, Tell, Seek, nullptr, this};
  }
  std::string bytes;
  int64_t position = 0;
  StreamStub stub;
  int reads = 0;
  int givenBack = 0;    // write(file, NULL, 0)
  int otherWrites = 0;  // any other write: there must be none
  uint32_t piece = 0;   // when not 0, at most this many bytes a read
  int failFrom = -1;    // reads from this one on give nothing
  bool seekFails = false;

  static HostStream& Of(void* file) { return *static_cast<HostStream*>(file); }
  static uint32_t VESKFS_CALL Read(void* file, void* buffer, uint32_t count) {
    HostStream& s = Of(file);
    if (s.failFrom >= 0 && s.reads >= s.failFrom) return 0;
    ++s.reads;
    if (s.piece != 0 && count > s.piece) count = s.piece;
    const int64_t left = static_cast<int64_t>(s.bytes.size()) - s.position;
    const uint32_t n = left <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(left, count));
    std::memcpy(buffer, s.bytes.data() + s.position, n);
    s.position += n;
    return n;
  }
  static uint32_t VESKFS_CALL Write(void* file, const void* buffer, uint32_t count) {
    HostStream& s = Of(file);
    if (buffer == nullptr && count == 0)
      ++s.givenBack;
    else
      ++s.otherWrites;
    return 0;
  }
  static int32_t VESKFS_CALL Tell(void* file) { return static_cast<int32_t>(Of(file).position); }
  static int32_t VESKFS_CALL Seek(void* file, int32_t offset, int32_t origin) {
    HostStream& s = Of(file);
    if (s.seekFails) return -1;
    const int64_t base = origin == SEEK_SET   ? 0
                         : origin == SEEK_CUR ? s.position
                                              : static_cast<int64_t>(s.bytes.size());
    if (base + offset < 0) return -1;
    s.position = base + offset;
    return 0;
  }
};

class SourceMount : public MountTest {
 protected:
  // The host's memory and streams live past the fixture's unmounts, as a
  // host's must until they are handed back.
  HostMemory& Memory(std::string bytes) {
    memories_.push_back(std::make_unique<HostMemory>(std::move(bytes)));
    return *memories_.back();
  }
  HostStream& Stream(std::string bytes) {
    streams_.push_back(std::make_unique<HostStream>(std::move(bytes)));
    return *streams_.back();
  }
  veskfsBool MountMemory(HostMemory& memory, const std::string& name, uint32_t flags) {
    UnmountAtEnd(name);
    return memory.Mount(name.c_str(), flags);
  }
  veskfsBool MountStub(StreamStub* stub, const std::string& name, uint32_t flags) {
    UnmountAtEnd(name);
    return veskFSMountStub(name.c_str(), stub, flags);
  }

 private:
  std::vector<std::unique_ptr<HostMemory>> memories_;
  std::vector<std::unique_ptr<HostStream>> streams_;
};

TEST_F(SourceMount, MemoryReadsInPlaceAndIsReleasedAfterItsLastReader) {
  HostMemory& memory = Memory(InnerArchive());
  ASSERT_EQ(MountMemory(memory, "mem:", 0), 1);
  ExpectInnerArchive("mem:");
  EXPECT_EQ(Translate("mem:levels/1.txt"), "mem:/levels/1.txt");

  // A stub opened before the unmount keeps the memory: no release until it
  // goes, and it reads on, a seek back into the deflated entry included.
  StubPtr stub = OpenStub("mem:big.txt", 0);
  ASSERT_NE(stub, nullptr);
  char head[8] = {};
  ASSERT_EQ(stub->read(stub->file, head, 4), 4u);
  veskfsEnumHandle* walk = veskFSCreateEnum("mem:levels/");
  ASSERT_NE(walk, nullptr);
  veskFSUnmountPath("mem:");
  EXPECT_EQ(memory.released, 0) << "released while a stub still reads";
  ASSERT_EQ(stub->seek(stub->file, 250000, SEEK_SET), 0);
  char tail[5] = {};
  ASSERT_EQ(stub->read(stub->file, tail, 4), 4u);
  EXPECT_EQ(std::string(tail), Big(250004).substr(250000));
  ASSERT_EQ(stub->seek(stub->file, 0, SEEK_SET), 0);
  ASSERT_EQ(stub->read(stub->file, head, 4), 4u);
  EXPECT_EQ(std::string(head, 4), "row ");
  stub.reset();
  EXPECT_EQ(memory.released, 1) << "the last reader is gone";
  EXPECT_EQ(memory.releasedData, memory.bytes.data());
  // The enumeration's names are the library's own: it walks on after the
  // release.
  int names = 0;
  while (veskfsMoveNext(walk)) ++names;
  veskfsCloseEnum(walk);
  EXPECT_EQ(names, 2);
  EXPECT_EQ(memory.released, 1) << "released once";
}

TEST_F(SourceMount, MemoryIsReleasedAtTheUnmountWhenNothingReadsIt) {
  HostMemory& memory = Memory(InnerArchive());
  ASSERT_EQ(MountMemory(memory, "mem:", 0), 1);
  EXPECT_EQ(ReadThroughStub("mem:levels/2.txt"), "inner 2");
  EXPECT_EQ(memory.released, 0);
  veskFSUnmountPath("mem:");
  EXPECT_EQ(memory.released, 1);
  // Without a release the host is told nothing, and the mount reads alike.
  ASSERT_EQ(
      veskFSMountMemory("plain:", memory.bytes.data(), memory.bytes.size(), 0, nullptr, nullptr), 0)
      << "the released bytes are no archive any more";
  HostMemory& again = Memory(InnerArchive());
  UnmountAtEnd("plain:");
  ASSERT_EQ(
      veskFSMountMemory("plain:", again.bytes.data(), again.bytes.size(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(ReadThroughStub("plain:levels/1.txt"), "inner 1");
}

// Flags as veskFSMount takes them: case, and layering over and under a
// directory.
TEST_F(SourceMount, MemoryTakesTheMountFlags) {
  HostMemory& memory = Memory(InnerArchive());
  ASSERT_EQ(MountMemory(memory, "nocase:", kNoCase), 1);
  EXPECT_EQ(ReadThroughStub("nocase:LEVELS/1.TXT"), "inner 1");
  EXPECT_EQ(ReadThroughStub("nocase:readme.txt"), "inner readme");

  HostMemory& base = Memory(InnerArchive());
  temp_.WriteFile("mod/levels/1.txt", "mod 1");
  ASSERT_TRUE(MountWith("game:", temp_ / "mod", 0));
  ASSERT_EQ(MountMemory(base, "game:", kAppend), 1);
  EXPECT_EQ(ReadThroughStub("game:levels/1.txt"), "mod 1");
  EXPECT_EQ(ReadThroughStub("game:levels/2.txt"), "inner 2");
  EXPECT_EQ(ReadThroughStub("case:levels/2.txt"), "(none)");
  HostMemory& taken = Memory(InnerArchive());
  veskfsClearError();
  EXPECT_EQ(MountMemory(taken, "game:", 0), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_EXISTS);
  EXPECT_EQ(taken.released, 0);
}

// Every failure leaves the memory the host's: release is never called.
TEST_F(SourceMount, AMemoryMountThatFailsNeverReleases) {
  std::string damaged = InnerArchive();
  damaged[damaged.find("PK\x01\x02") + 1] = 'X';
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
    bool nullData;
    uint32_t flags;
    int32_t error;
  } cases[] = {
      {"no archive", "m:", "not an archive at all", false, 0, VESKFS_ERR_NOT_A_DIRECTORY},
      {"damaged", "m:", damaged, false, 0, VESKFS_ERR_IO},
      {"empty", "m:", "", false, 0, VESKFS_ERR_NOT_A_DIRECTORY},
      {"null data", "m:", InnerArchive(), true, 0, VESKFS_ERR_BAD_ARGUMENT},
      {"no colon", "m", InnerArchive(), false, 0, VESKFS_ERR_BAD_ARGUMENT},
      {"empty name", "", InnerArchive(), false, 0, VESKFS_ERR_BAD_ARGUMENT},
      {"unknown flag", "m:", InnerArchive(), false, 0x1000u, VESKFS_ERR_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostMemory& memory = Memory(c.bytes);
    veskfsClearError();
    EXPECT_EQ(veskFSMountMemory(c.name, c.nullData ? nullptr : memory.bytes.data(),
                                memory.bytes.size(), c.flags, HostMemory::Release, &memory),
              0);
    EXPECT_EQ(veskfsLastError(), c.error);
    EXPECT_EQ(memory.released, 0);
    EXPECT_EQ(memory.bytes, c.bytes) << "the host's memory was written";
    EXPECT_TRUE(GetMountTable().empty());
  }
  veskfsClearError();
  EXPECT_EQ(veskFSMountMemory(nullptr, "x", 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
}

// A zip inside a zip, stored or deflated, reached through a plain, layered or
// case-insensitive name: every way reads the inner archive alike.
TEST_F(SourceMount, AnArchiveInsideAMountOpensThroughIt) {
  const std::string inner = InnerArchive();
  temp_.WriteFile("stored.zip", MakeZip({{"packs/dlc1.zip", inner}}));
  temp_.WriteFile("deflated.zip", MakeZip({{"packs/dlc1.zip", inner, true}}));
  temp_.WriteFile("dir/packs/dlc1.zip", inner);
  temp_.WriteFile("mod/readme.txt", "mod");
  temp_.WriteFile("outer.pak", test::MakePak({{"packs/dlc1.zip", inner}}));
  const struct {
    const char* what;
    std::vector<std::pair<std::string, uint32_t>> roots;
    const char* veskPath;
  } cases[] = {
      {"stored", {{"stored.zip", 0}}, "app:packs/dlc1.zip"},
      {"deflated", {{"deflated.zip", 0}}, "app:packs/dlc1.zip"},
      {"a file of a directory", {{"dir", 0}}, "app:packs/dlc1.zip"},
      {"layered", {{"mod", 0}, {"deflated.zip", kAppend}}, "app:packs/dlc1.zip"},
      {"without case", {{"stored.zip", kNoCase}}, "app:PACKS/Dlc1.ZIP"},
      {"deflated, without case", {{"deflated.zip", kNoCase}}, "app:Packs/DLC1.zip"},
      {"inside a PAK", {{"outer.pak", 0}}, "app:packs/dlc1.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [root, flags] : c.roots) ASSERT_TRUE(MountWith("app:", temp_ / root, flags));
    ASSERT_TRUE(MountWith("dlc:", c.veskPath, 0));
    EXPECT_EQ(Translate("dlc:levels/1.txt"), std::string(c.veskPath) + "/levels/1.txt");
    // The inner archive needs nothing of the outer mount once mounted.
    veskFSUnmountPath("app:");
    ExpectInnerArchive("dlc:");
    veskFSUnmountPath("dlc:");
  }
}

// An archive in an archive in an archive, each deflated: every layer reads
// through the one below it, and a stub of the innermost outlives them all.
TEST_F(SourceMount, ArchivesNestDeflatedInsideEachOther) {
  temp_.WriteFile("outer.zip",
                  MakeZip({{"a.zip", MakeZip({{"b.zip", InnerArchive(), true}}), true}}));
  ASSERT_TRUE(MountWith("one:", temp_ / "outer.zip", 0));
  ASSERT_TRUE(MountWith("two:", "one:a.zip", 0));
  ASSERT_TRUE(MountWith("three:", "two:b.zip", 0));
  StubPtr stub = OpenStub("three:big.txt", 0);
  ASSERT_NE(stub, nullptr);
  veskFSUnmountPath("three:");
  veskFSUnmountPath("two:");
  veskFSUnmountPath("one:");
  ASSERT_EQ(stub->seek(stub->file, 123456, SEEK_SET), 0);
  char got[6] = {};
  ASSERT_EQ(stub->read(stub->file, got, 5), 5u);
  EXPECT_EQ(std::string(got), Big(123461).substr(123456));
}

// Threads reading one deflated inner archive at once: its reads through the
// outer entry's reader come one at a time.
TEST_F(SourceMount, ThreadsReadOneDeflatedInnerArchiveAtOnce) {
  temp_.WriteFile("outer.zip", MakeZip({{"inner.zip", InnerArchive(), true}}));
  ASSERT_TRUE(MountWith("app:", temp_ / "outer.zip", 0));
  ASSERT_TRUE(MountWith("dlc:", "app:inner.zip", 0));
  std::vector<std::thread> threads;
  std::vector<int> right(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &right] {
      for (int i = 0; i < 5; ++i) {
        const bool big = (t + i) % 2 == 0;
        const std::string got = ReadThroughStub(big ? "dlc:big.txt" : "dlc:levels/1.txt");
        if (got == (big ? Big(300000) : std::string("inner 1"))) ++right[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(right, std::vector<int>(4, 5));
}

// What a vesk path cannot mount, each with the reason of its own step; a
// path no mount has is not found, as it always was.
TEST_F(SourceMount, WhatAnArchiveInsideAMountCannotBe) {
  std::string damaged = InnerArchive();
  damaged[damaged.find("PK\x01\x02") + 1] = 'X';
  temp_.WriteFile("outer.zip", MakeZip({{"packs/damaged.zip", damaged, true},
                                        {"packs/text.zip", "no archive", true},
                                        {"packs/sub/x.txt", "x"}}));
  ASSERT_TRUE(MountWith("app:", temp_ / "outer.zip", 0));
  const struct {
    const char* path;
    int32_t error;
  } cases[] = {
      {"app:packs/damaged.zip", VESKFS_ERR_IO},
      {"app:packs/text.zip", VESKFS_ERR_NOT_A_DIRECTORY},
      {"app:packs/missing.zip", VESKFS_ERR_NOT_FOUND},
      {"app:packs/sub", VESKFS_ERR_IS_A_DIRECTORY},
      {"app:", VESKFS_ERR_IS_A_DIRECTORY},
      {"nomount:packs/dlc1.zip", VESKFS_ERR_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    veskfsClearError();
    EXPECT_FALSE(MountWith("dlc:", c.path, 0));
    EXPECT_EQ(veskfsLastError(), c.error);
    EXPECT_FALSE(Stored("dlc:"));
  }
  // veskFSMountPath mounts system directories only, as it always did.
  veskfsClearError();
  Mount("classic:", "app:packs");
  EXPECT_FALSE(Stored("classic:"));
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
}

// The system is asked first: a directory whose path begins like a mount name
// mounts as the directory it is. (Windows takes no ':' in a name.)
TEST_F(SourceMount, ASystemDirectoryNamedLikeAMountMountsAsBefore) {
#ifdef _WIN32
  GTEST_SKIP() << "a name with ':' cannot be made on Windows";
#else
  const std::string name = temp_ / "pack:";
  temp_.WriteFile("pack:levels/1.txt", "system 1");
  temp_.WriteFile("outer.zip", MakeZip({{"levels", InnerArchive()}}));
  ASSERT_TRUE(MountWith(name, temp_ / "outer.zip", 0));
  ASSERT_TRUE(MountWith("sys:", name + "levels", 0));
  EXPECT_EQ(ReadThroughStub("sys:1.txt"), "system 1");
  EXPECT_EQ(Translate("sys:1.txt"), name + "levels/1.txt");
  ASSERT_TRUE(MountWith("viamount:", name + "levels", kAppend)) << "the same path, the same way";
  EXPECT_EQ(ReadThroughStub("viamount:1.txt"), "system 1");
#endif
}

// A host's own stub: read through its callbacks, never written, handed back
// by one write(file, NULL, 0) once the last reader is gone.
TEST_F(SourceMount, AHostsStubIsReadAndHandedBackOnce) {
  for (const uint32_t piece : {0u, 1000u, 1u}) {
    SCOPED_TRACE(piece);
    HostStream& stream = Stream(InnerArchive());
    stream.piece = piece;  // a stream may give less than asked
    ASSERT_EQ(MountStub(&stream.stub, "host:", kNoCase), 1);
    ExpectInnerArchive("host:");
    EXPECT_EQ(ReadThroughStub("host:readme.txt"), "inner readme");
    EXPECT_GT(stream.reads, 0);
    StubPtr open = OpenStub("host:levels/1.txt", 0);
    ASSERT_NE(open, nullptr);
    veskFSUnmountPath("host:");
    EXPECT_EQ(stream.givenBack, 0) << "handed back while a stub still reads";
    char got[8] = {};
    EXPECT_EQ(open->read(open->file, got, 7), 7u);
    EXPECT_EQ(std::string(got), "inner 1");
    open.reset();
    EXPECT_EQ(stream.givenBack, 1);
    EXPECT_EQ(stream.otherWrites, 0);
  }
}

// A stub of the library's own, of a file in another mount, is taken over
// whole: the library deletes it (a leak or a second delete shows under the
// sanitizers).
TEST_F(SourceMount, TheLibrarysOwnStubIsTakenOverWhole) {
  temp_.WriteFile("dir/pack.zip", InnerArchive());
  ASSERT_TRUE(MountWith("files:", temp_ / "dir", 0));
  StreamStub* own = veskFSCreateStub("files:pack.zip", 0);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(MountStub(own, "viastub:", 0), 1);
  veskFSUnmountPath("files:");
  ExpectInnerArchive("viastub:");
}

// Stubs that cannot be mounted, or fail later: the reason of the failing
// step, and a stub that failed to mount is never handed back.
TEST_F(SourceMount, AStubThatFailsIsNotTakenOver) {
  const struct {
    const char* what;
    std::string bytes;
    int failFrom;
    bool seekFails;
    bool noRead;
    int32_t error;
  } cases[] = {
      {"reads fail", InnerArchive(), 0, false, false, VESKFS_ERR_IO},
      {"seeks fail", InnerArchive(), -1, true, false, VESKFS_ERR_IO},
      {"no read callback", InnerArchive(), -1, false, true, VESKFS_ERR_BAD_ARGUMENT},
      {"no archive", "plain text", -1, false, false, VESKFS_ERR_NOT_A_DIRECTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostStream& stream = Stream(c.bytes);
    stream.failFrom = c.failFrom;
    stream.seekFails = c.seekFails;
    if (c.noRead) stream.stub.read = nullptr;
    veskfsClearError();
    EXPECT_EQ(MountStub(&stream.stub, "bad:", 0), 0);
    EXPECT_EQ(veskfsLastError(), c.error);
    EXPECT_FALSE(Stored("bad:"));
    EXPECT_EQ(stream.givenBack, 0);
    EXPECT_EQ(stream.otherWrites, 0);
  }
  veskfsClearError();
  EXPECT_EQ(veskFSMountStub("bad:", nullptr, 0), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  HostStream& stream = Stream(InnerArchive());
  veskfsClearError();
  EXPECT_EQ(veskFSMountStub("nocolon", &stream.stub, 0), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  EXPECT_EQ(stream.reads, 0) << "a bad name fails before the stub is used";

  // Mounted, then the stream fails: an entry's read fails with an I/O error,
  // and the stub is still handed back at the end.
  ASSERT_EQ(MountStub(&stream.stub, "late:", 0), 1);
  StubPtr open = OpenStub("late:levels/2.txt", 0);
  ASSERT_NE(open, nullptr);
  stream.failFrom = stream.reads;
  char got[8];
  veskfsClearError();
  EXPECT_EQ(open->read(open->file, got, sizeof got), 0u);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_IO);
  open.reset();
  veskFSUnmountPath("late:");
  EXPECT_EQ(stream.givenBack, 1);
}

}  // namespace
}  // namespace veskfs::test
