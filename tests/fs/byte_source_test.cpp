// The byte sources archives are read through: the same reads give the same
// bytes from memory and from a file, a read that would leave the source fails
// whole, and an archive mounts from either.
#include "fs/byte_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/error.h"
#include "fs/file_source.h"
#include "fs/pak/pak_archive.h"
#include "fs/reader_source.h"
#include "fs/zip/zip_file_system.h"
#include "fs/zip_test_helpers.h"
#include "support/stored_writer.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace veskfs {
namespace {

using test::TempDir;

const std::string kBytes = "0123456789abcdef";

// Each read against kBytes (16 bytes): whether it succeeds and what it gives.
struct ReadCase {
  uint64_t offset, count;
  bool ok;
  std::string got;
};
const ReadCase kReads[] = {
    {0, 16, true, kBytes},      {10, 6, true, "abcdef"},
    {3, 1, true, "3"},          {16, 0, true, ""},           // nothing, at the very end
    {0, 0, true, ""},           {15, 2, false, ""},          // runs one past the end
    {16, 1, false, ""},         {17, 0, false, ""},          // starts past the end
    {UINT64_MAX, 1, false, ""}, {1, UINT64_MAX, false, ""},  // offset + count would wrap
};

void CheckReads(const ByteSource& source) {
  EXPECT_EQ(source.size(), kBytes.size());
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.count));
    std::string buffer(32, '#');
    EXPECT_EQ(source.ReadExact(&buffer[0], c.count, c.offset), c.ok);
    if (c.ok) {
      EXPECT_EQ(buffer.substr(0, c.got.size()), c.got);
      EXPECT_EQ(buffer[c.got.size()], '#') << "nothing written past the count";
    }
  }
}

TEST(ByteSource, MemoryAndFileGiveTheSameReads) {
  SCOPED_TRACE("memory");
  CheckReads(MemorySource(kBytes.data(), kBytes.size()));
  TempDir tmp;
  tmp.WriteFile("bytes.bin", kBytes);
  std::shared_ptr<const ByteSource> file = OpenFileSource((tmp / "bytes.bin").c_str());
  ASSERT_NE(file, nullptr);
  SCOPED_TRACE("file");
  CheckReads(*file);
}

TEST(ByteSource, MemoryIsReadWhereItLies) {
  std::string bytes = "before";
  const MemorySource source(bytes.data(), bytes.size());
  bytes[0] = 'B';
  char first = 0;
  ASSERT_TRUE(source.ReadExact(&first, 1, 0));
  EXPECT_EQ(first, 'B') << "the source must read the caller's memory, not a copy";
}

TEST(ByteSource, FileSourceOpensOnlyAReadableFile) {
  TempDir tmp;
  tmp.MakeDir("dir");
  tmp.WriteFile("empty.bin", "");
  struct Case {
    const char* what;
    std::string path;
    ErrorCode reason;
  };
  const Case cases[] = {
      {"missing", tmp / "missing.bin", ErrorCode::kNotFound},
      {"empty text", "", ErrorCode::kBadArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetError(ErrorCode::kNone);
    EXPECT_EQ(OpenFileSource(c.path.c_str()), nullptr);
    EXPECT_EQ(LastError(), c.reason);
  }
  SetError(ErrorCode::kNone);
  EXPECT_EQ(OpenFileSource(nullptr), nullptr);
  EXPECT_EQ(LastError(), ErrorCode::kBadArgument);
  EXPECT_EQ(OpenFileSource((tmp / "dir").c_str()), nullptr) << "a directory is no file";
  EXPECT_NE(LastError(), ErrorCode::kNone);

  std::shared_ptr<const ByteSource> empty = OpenFileSource((tmp / "empty.bin").c_str());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size(), 0u);
  char byte = 0;
  EXPECT_TRUE(empty->ReadExact(&byte, 0, 0));
  EXPECT_FALSE(empty->ReadExact(&byte, 1, 0));
}

// An archive in memory mounts and reads as the same archive on disk does, and
// its entries keep the source alive after the mount is gone.
TEST(ByteSource, AnArchiveMountsFromMemory) {
  const std::string bytes =
      test::MakeZip({{"a.txt", "alpha"}, {"dir/b.txt", "beta beta beta", true}, {"dir/c/", ""}});
  TempDir tmp;
  ZipStatus status = ZipStatus::kNotFound;
  test::FileSystemPtr onDisk = test::MountBytes(tmp, bytes, &status);
  ASSERT_NE(onDisk, nullptr);

  auto source = std::make_shared<MemorySource>(bytes.data(), bytes.size());
  std::weak_ptr<const ByteSource> watched = source;
  status = ZipStatus::kNotFound;
  test::FileSystemPtr inMemory = OpenZipBackend(std::move(source), &status);
  ASSERT_NE(inMemory, nullptr);
  EXPECT_EQ(status, ZipStatus::kOk);
  EXPECT_EQ(test::Tree(*inMemory), test::Tree(*onDisk));

  test::FilePtr entry(inMemory->CreateFile("dir/b.txt", 0));
  ASSERT_NE(entry, nullptr);
  inMemory.reset();
  EXPECT_FALSE(watched.expired()) << "an open entry holds its source";
  char text[4] = {};
  EXPECT_EQ(entry->Read(text, 4), 4u);
  EXPECT_EQ(std::string(text, 4), "beta");
  entry.reset();
  EXPECT_TRUE(watched.expired()) << "nothing holds the source once the entry is closed";

  const std::string damaged = bytes.substr(0, bytes.size() - 4);
  status = ZipStatus::kOk;
  SetError(ErrorCode::kNone);
  EXPECT_EQ(OpenZipBackend(std::make_shared<MemorySource>(damaged.data(), damaged.size()), &status),
            nullptr);
  EXPECT_NE(status, ZipStatus::kOk);
  EXPECT_EQ(LastError(), ErrorCodeOf(status));
}

// An entry of an archive as the source of an archive inside it: the same
// reads as any source, a stored entry read in place (a change to the outer
// bytes shows: nothing was copied) and a deflated one through its reader;
// neither needs the file system it came from.
TEST(ByteSource, AnEntryIsASource) {
  std::string bytes = test::MakeZip({{"stored.bin", kBytes}, {"deflated.bin", kBytes, true}});
  for (const char* name : {"stored.bin", "deflated.bin"}) {
    SCOPED_TRACE(name);
    test::FileSystemPtr zip;
    ZipStatus status;
    zip = OpenZipBackend(std::make_shared<MemorySource>(bytes.data(), bytes.size()), &status);
    ASSERT_NE(zip, nullptr);
    std::unique_ptr<IFile> entry(zip->CreateFile(name, 0));
    ASSERT_NE(entry, nullptr);
    const bool stored = std::string(name) == "stored.bin";
    EXPECT_EQ(entry->StoredBytes() != nullptr, stored);
    std::shared_ptr<const ByteSource> source = SourceOfFile(std::move(entry));
    ASSERT_NE(source, nullptr);
    zip.reset();
    CheckReads(*source);
    if (stored) {
      const size_t at = bytes.find(kBytes);
      bytes[at] = 'X';
      char first = 0;
      ASSERT_TRUE(source->ReadExact(&first, 1, 0));
      EXPECT_EQ(first, 'X') << "a stored entry is read where it lies";
      bytes[at] = kBytes[0];
    }
  }
}

// A flat archive's entry is read in place as a zip's stored one is.
TEST(ByteSource, AFlatArchivesEntryIsASourceInPlace) {
  std::string bytes = test::MakePak({{"inner.bin", kBytes}});
  ArchiveStatus status;
  test::FileSystemPtr pak =
      OpenPakBackend(std::make_shared<MemorySource>(bytes.data(), bytes.size()), &status);
  ASSERT_NE(pak, nullptr);
  std::unique_ptr<IFile> entry(pak->CreateFile("inner.bin", 0));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->StoredBytes(), nullptr);
  std::shared_ptr<const ByteSource> source = SourceOfFile(std::move(entry));
  ASSERT_NE(source, nullptr);
  pak.reset();
  CheckReads(*source);
  bytes[bytes.find(kBytes)] = 'X';
  char first = 0;
  ASSERT_TRUE(source->ReadExact(&first, 1, 0));
  EXPECT_EQ(first, 'X') << "a stored entry is read where it lies";
}

TEST(ByteSource, MemoryIsReleasedOnceWhenItsSourceGoes) {
  struct Seen {
    int calls = 0;
    void* data = nullptr;
  } seen;
  const auto release = [](void* data, void* context) {
    auto* s = static_cast<Seen*>(context);
    ++s->calls;
    s->data = data;
  };
  auto source = std::make_shared<MemorySource>(kBytes.data(), kBytes.size(), release, &seen);
  std::shared_ptr<const ByteSource> reader = source;
  source.reset();
  EXPECT_EQ(seen.calls, 0) << "a reader still holds it";
  reader.reset();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.data, kBytes.data());
  auto left = std::make_shared<MemorySource>(kBytes.data(), kBytes.size(), release, &seen);
  left->LeaveToHost();
  left.reset();
  EXPECT_EQ(seen.calls, 1) << "memory left to the host is not released";
}

}  // namespace
}  // namespace veskfs
