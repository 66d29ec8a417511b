// Reading archive entries: stored and deflated data, positions, the CRC check,
// damage confined to its entry, and what cannot be opened.
#include "fs/zip/zip_entry_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "fs/zip/zip_file_system.h"
#include "fs/zip_test_helpers.h"
#include "os/os.h"
#include "support/zip_writer.h"

namespace veskfs {
namespace {

using test::FilePtr;
using test::MakeZip;
using test::MountBytes;
using test::TempDir;
using test::ZipMember;

std::string Text(size_t bytes) {
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i)
    text += "line " + std::to_string(i * 7919 % 10007) + "\n";
  text.resize(bytes);
  return text;
}

std::string ReadAll(IFile& file) {
  std::string content;
  char buffer[1000];
  for (uint32_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) content.append(buffer, n);
  return content;
}

class ZipEntryReaderTest : public ::testing::Test {
 protected:
  void Mount(const std::vector<ZipMember>& entries) {
    ZipStatus status;
    fs_ = MountBytes(tmp_, MakeZip(entries), &status);
    ASSERT_NE(fs_, nullptr);
  }
  ZipFileSystem& Zip() { return static_cast<ZipFileSystem&>(*fs_); }
  FilePtr Open(const char* path) { return FilePtr(fs_->CreateFile(path, 0)); }
  // Why the entry at path does not open (kOk when it does).
  ZipStatus OpenStatus(const char* path) {
    const ZipEntry* entry = Zip().index().Find(path);
    if (entry == nullptr || entry->IsDirectory()) return ZipStatus::kNotFound;
    ZipStatus status;
    ZipEntryReader::Open(Zip().archive(), *entry, &status);
    return status;
  }

  TempDir tmp_;
  test::FileSystemPtr fs_;
};

TEST_F(ZipEntryReaderTest, SeeksAndReadsMatchTheContentInBothMethods) {
  const std::string content = Text(200000);
  Mount({{"stored.txt", content}, {"deflated.txt", content, true}});
  for (const char* name : {"stored.txt", "deflated.txt"}) {
    SCOPED_TRACE(name);
    FilePtr file = Open(name);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), static_cast<int64_t>(content.size()));
    const struct {
      int32_t offset;
      int32_t origin;
      int32_t position;  // after the seek
      uint32_t count;
    } steps[] = {
        {1000, SEEK_SET, 1000, 10},     {150000, SEEK_SET, 150000, 5000},
        {-20000, SEEK_CUR, 135000, 70}, {0, SEEK_SET, 0, 1},
        {-10, SEEK_END, 199990, 10},    {65536, SEEK_SET, 65536, 40000},
        {-1, SEEK_CUR, 105535, 2},      {5, SEEK_CUR, 105542, 3},
    };
    for (const auto& s : steps) {
      SCOPED_TRACE(s.position);
      ASSERT_EQ(file->Seek(s.offset, s.origin), 0);
      EXPECT_EQ(file->Tell(), s.position);
      std::string chunk(s.count, '\0');
      ASSERT_EQ(file->Read(&chunk[0], s.count), s.count);
      EXPECT_EQ(chunk, content.substr(static_cast<size_t>(s.position), s.count));
      EXPECT_EQ(file->Tell(), s.position + static_cast<int32_t>(s.count));
      EXPECT_EQ(file->AtEnd(), 0);
    }
    // Past the end: the seek works, a read gives nothing and marks the end,
    // which the next seek clears. Before the start, and an unknown origin, fail.
    ASSERT_EQ(file->Seek(10, SEEK_END), 0);
    EXPECT_EQ(file->Tell(), 200010);
    char byte;
    EXPECT_EQ(file->Read(&byte, 1), 0u);
    EXPECT_NE(file->AtEnd(), 0);
    EXPECT_EQ(file->Seek(-1, SEEK_SET), -1);
    EXPECT_EQ(file->Seek(0, 7), -1);
    EXPECT_EQ(file->Tell(), 200010) << "a failed seek moves nothing";
    ASSERT_EQ(file->Seek(-3, SEEK_END), 0);
    EXPECT_EQ(file->AtEnd(), 0);
    char tail[8];
    EXPECT_EQ(file->Read(tail, sizeof tail), 3u) << "a read short at the end";
    EXPECT_EQ(std::string(tail, 3), content.substr(content.size() - 3));
    EXPECT_NE(file->AtEnd(), 0);
    EXPECT_EQ(file->Read(nullptr, 5), 0u);
    EXPECT_EQ(file->Write("x", 1), 0u);
    EXPECT_FALSE(file->Resize(0));
  }
}

// A position at or past 2 GiB (a seek may go past the end) has no 31-bit
// form: Tell gives -1 with the reason the files of the OS give, Tell64 the
// position, in both methods.
TEST_F(ZipEntryReaderTest, TellPast2GiBFailsAsNotSupported) {
  Mount({{"stored.txt", "abc"}, {"deflated.txt", Text(5000), true}});
  for (const char* name : {"stored.txt", "deflated.txt"}) {
    SCOPED_TRACE(name);
    FilePtr file = Open(name);
    ASSERT_NE(file, nullptr);
    for (const int64_t position :
         {int64_t{INT32_MAX}, int64_t{INT32_MAX} + 1, int64_t{3} << 32, int64_t{2}}) {
      SCOPED_TRACE(position);
      const bool fits = position <= INT32_MAX;
      ASSERT_EQ(file->Seek64(position, SEEK_SET), 0);
      ClearError();
      EXPECT_EQ(file->Tell(), fits ? static_cast<int32_t>(position) : -1);
      EXPECT_EQ(LastError(), fits ? ErrorCode::kNone : ErrorCode::kNotSupported);
      EXPECT_EQ(file->Tell64(), position);
    }
    ASSERT_TRUE(file->Close());
    ClearError();
    EXPECT_EQ(file->Tell(), -1);
    EXPECT_EQ(LastError(), ErrorCode::kBadArgument) << "a closed reader says so, as before";
  }
}

// Compressed bytes the archive reads, counted at the platform table.
uint64_t gBytesRead = 0;
ErrorCode CountingReadAt(platform::FileHandle file, void* buffer, uint32_t count, uint64_t offset,
                         uint32_t* done) {
  const ErrorCode failed = platform::DefaultCalls().readAt(file, buffer, count, offset, done);
  if (failed == ErrorCode::kNone) gBytesRead += *done;
  return failed;
}

// After the first seek back, a pass keeps checkpoints: a later seek back
// decodes from the nearest one, not from the start.
TEST_F(ZipEntryReaderTest, SeeksBackResumeFromACheckpoint) {
  const std::string content = Text(4 << 20);
  Mount({{"big.txt", content, true}});
  const uint64_t compressed = Zip().index().Find("big.txt")->storedSize;
  FilePtr file = Open("big.txt");
  ASSERT_NE(file, nullptr);
  platform::Calls().readAt = CountingReadAt;
  const auto readAt = [&](int32_t at, uint32_t count) {
    gBytesRead = 0;
    std::string chunk(count, '\0');
    EXPECT_EQ(file->Seek(at, SEEK_SET), 0);
    EXPECT_EQ(file->Read(&chunk[0], count), count);
    EXPECT_TRUE(chunk == content.substr(static_cast<size_t>(at), count)) << "at " << at;
    return gBytesRead;
  };
  const int32_t size = static_cast<int32_t>(content.size());
  readAt(size - 100, 100);                              // forward from the start: no checkpoints
  const uint64_t fromStart = readAt(size - 1000, 100);  // back: from the start, keeping some
  const uint64_t fromCheckpoint = readAt(size - 5000, 100);
  const uint64_t early = readAt(10, 100);  // before every checkpoint: the start again
  platform::Calls() = platform::DefaultCalls();
  EXPECT_GE(fromStart, compressed) << "the first seek back decodes from the start";
  EXPECT_LT(fromCheckpoint, compressed / 2) << "a later one from a checkpoint near it";
  EXPECT_LT(early, compressed / 8);
  // Every byte still reads as it should, checkpoints or not.
  ASSERT_EQ(file->Seek(0, SEEK_SET), 0);
  EXPECT_EQ(ReadAll(*file), content);
  EXPECT_FALSE(static_cast<ZipEntryReader&>(*file).Damaged());
}

// From the first seek back on, decoded output is kept in blocks: a seek back
// into one reads nothing of the archive. An entry smaller than the blocks
// hold, read at its end first and then at its start (a zip's end record,
// then its entries), is decoded once.
TEST_F(ZipEntryReaderTest, SeeksBackIntoKeptOutputDecodeNothing) {
  const std::string content = Text(4 << 20);
  const std::string small = Text(700 << 10);
  Mount({{"big.txt", content, true}, {"small.txt", small, true}});
  const uint64_t smallCompressed = Zip().index().Find("small.txt")->storedSize;
  platform::Calls().readAt = CountingReadAt;
  const auto readAt = [&](IFile& file, const std::string& expected, int32_t at, uint32_t count) {
    gBytesRead = 0;
    std::string chunk(count, '\0');
    EXPECT_EQ(file.Seek(at, SEEK_SET), 0);
    EXPECT_EQ(file.Read(&chunk[0], count), count);
    EXPECT_TRUE(chunk == expected.substr(static_cast<size_t>(at), count)) << "at " << at;
    return gBytesRead;
  };
  FilePtr big = Open("big.txt");
  ASSERT_NE(big, nullptr);
  const int32_t size = static_cast<int32_t>(content.size());
  readAt(*big, content, size - 100, 100);
  EXPECT_GT(readAt(*big, content, size - 70000, 100), 0u) << "back: decoded again";
  EXPECT_EQ(readAt(*big, content, size - 69000, 5000), 0u) << "back into kept output";
  EXPECT_EQ(readAt(*big, content, size - 90, 90), 0u);

  FilePtr file = Open("small.txt");
  ASSERT_NE(file, nullptr);
  uint64_t total = readAt(*file, small, static_cast<int32_t>(small.size()) - 22, 22);
  for (const int32_t at : {0, 300000, 650000, 10, 123456}) total += readAt(*file, small, at, 4096);
  platform::Calls() = platform::DefaultCalls();
  EXPECT_LE(total, smallCompressed) << "each compressed byte read once";
  ASSERT_EQ(file->Seek(0, SEEK_SET), 0);
  EXPECT_EQ(ReadAll(*file), small);
  EXPECT_FALSE(static_cast<ZipEntryReader&>(*file).Damaged());
}

TEST_F(ZipEntryReaderTest, ACrcMismatchFailsTheReadThatCompletesTheEntry) {
  const std::string content = Text(5000);
  ZipMember stored{"stored.txt", content};
  stored.crc = test::Crc32(content) ^ 1;
  ZipMember deflated{"deflated.txt", content, true};
  deflated.crc = test::Crc32(content) ^ 0x80000000u;
  Mount({stored, deflated, {"good.txt", content, true}});
  for (const char* name : {"stored.txt", "deflated.txt"}) {
    SCOPED_TRACE(name);
    {
      FilePtr whole = Open(name);
      ASSERT_NE(whole, nullptr);
      std::string buffer(content.size(), '\0');
      EXPECT_EQ(whole->Read(&buffer[0], static_cast<uint32_t>(buffer.size())), 0u);
      EXPECT_TRUE(static_cast<ZipEntryReader&>(*whole).Damaged());
      EXPECT_EQ(LastError(), ErrorCode::kIo) << "a mismatch is an I/O error";
      ClearError();
      EXPECT_EQ(whole->Read(&buffer[0], 1), 0u) << "damaged stays damaged";
      EXPECT_EQ(LastError(), ErrorCode::kIo);
    }
    // In pieces: every piece but the one that completes the sum is handed out.
    FilePtr pieces = Open(name);
    ASSERT_NE(pieces, nullptr);
    char buffer[1000];
    for (int i = 0; i < 4; ++i) ASSERT_EQ(pieces->Read(buffer, sizeof buffer), 1000u);
    EXPECT_EQ(pieces->Read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(static_cast<ZipEntryReader&>(*pieces).Damaged());
    // A part short of the end is not checked. A read to the end is checked
    // when the bytes before it were summed: always in a deflated entry, which
    // is decoded from its start, and in a stored one only once they were read.
    FilePtr part = Open(name);
    ASSERT_EQ(part->Seek(2000, SEEK_SET), 0);
    EXPECT_EQ(part->Read(buffer, sizeof buffer), 1000u);
    ASSERT_EQ(part->Seek(4000, SEEK_SET), 0);
    const bool deflated = std::string(name) == "deflated.txt";
    EXPECT_EQ(part->Read(buffer, sizeof buffer), deflated ? 0u : 1000u);
  }
  FilePtr good = Open("good.txt");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(ReadAll(*good), content) << "damage stays in its entry";
}

TEST_F(ZipEntryReaderTest, DataThatDoesNotInflateFailsItsEntryOnly) {
  const std::string content = Text(3000);
  ZipMember garbage{"garbage.txt", content};
  garbage.method = 8;  // stored text recorded as deflated
  Mount({garbage, {"good.txt", content, true}});
  FilePtr file = Open("garbage.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_LT(ReadAll(*file).size(), content.size());
  EXPECT_TRUE(static_cast<ZipEntryReader&>(*file).Damaged());
  FilePtr good = Open("good.txt");
  EXPECT_EQ(ReadAll(*good), content);
}

TEST_F(ZipEntryReaderTest, EntriesThatCannotBeReadExistButDoNotOpen) {
  ZipMember encrypted{"secret.txt", "xxxx"};
  encrypted.flags = 1;
  ZipMember bzip2{"bzip2.txt", "yyyy"};
  bzip2.method = 12;
  Mount({encrypted, bzip2, {"dir/x.txt", "x"}});
  const struct {
    const char* path;
    ZipStatus status;
    ErrorCode error;
  } cases[] = {
      {"secret.txt", ZipStatus::kNotSupported, ErrorCode::kNotSupported},
      {"bzip2.txt", ZipStatus::kNotSupported, ErrorCode::kNotSupported},
      {"dir", ZipStatus::kNotFound, ErrorCode::kIsADirectory},
      {"missing.txt", ZipStatus::kNotFound, ErrorCode::kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Open(c.path), nullptr);
    EXPECT_EQ(OpenStatus(c.path), c.status);
    EXPECT_EQ(LastError(), c.error);
  }
  uint8_t exists = 0;
  ASSERT_TRUE(fs_->IsFileExist("secret.txt", &exists));
  EXPECT_EQ(exists, 1);
  for (int32_t mode : {1, 2, 3, 4, 5, 6, 7, 9, 13, -1, -8}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(fs_->CreateFile("dir/x.txt", mode), nullptr);
    EXPECT_EQ(fs_->CreateFile("new.txt", mode), nullptr);
    EXPECT_EQ(LastError(), mode < 0 ? ErrorCode::kBadArgument : ErrorCode::kReadOnlyFileSystem);
  }
  FilePtr eight(fs_->CreateFile("dir/x.txt", 8));
  ASSERT_NE(eight, nullptr) << "mode 8 reads, as mode 0 does";
  EXPECT_EQ(ReadAll(*eight), "x");
  FilePtr still = Open("dir/x.txt");
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(ReadAll(*still), "x");
}

TEST_F(ZipEntryReaderTest, DamagedLocalHeadersFailTheirEntry) {
  const std::string good = MakeZip({{"a.txt", "alpha"}, {"b.txt", "beta", true}});
  const size_t second = good.find("PK\x03\x04", 4);
  const size_t central = good.find("PK\x01\x02");
  const struct {
    const char* what;
    size_t at;
    char value;
    const char* damaged;
    const char* intact;
  } cases[] = {
      {"a local signature", second + 2, 'X', "b.txt", "a.txt"},
      {"a name running past the end", second + 27, '\x7F', "b.txt", "a.txt"},
      {"a stored entry whose two sizes differ", central + 21, '\x01', "a.txt", "b.txt"},
      {"a local offset past the end", central + 45, '\x40', "a.txt", "b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    bytes[c.at] = c.value;
    ZipStatus status;
    fs_.reset();
    fs_ = MountBytes(tmp_, bytes, &status);
    ASSERT_NE(fs_, nullptr);
    EXPECT_EQ(Open(c.damaged), nullptr);
    EXPECT_EQ(LastError(), ErrorCode::kIo);
    EXPECT_EQ(OpenStatus(c.damaged), ZipStatus::kCorrupt);
    FilePtr other = Open(c.intact);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(ReadAll(*other).empty());
  }
}

// The size a ZIP64 field of the central header records for name, set to size.
void SetCentralSize(std::string& archive, const std::string& name, uint64_t size) {
  for (size_t at = archive.find("PK\x01\x02"); at != std::string::npos;
       at = archive.find("PK\x01\x02", at + 4)) {
    const size_t nameBytes = static_cast<unsigned char>(archive[at + 28]) |
                             static_cast<size_t>(static_cast<unsigned char>(archive[at + 29])) << 8;
    if (archive.compare(at + 46, nameBytes, name) != 0) continue;
    const size_t field = at + 46 + nameBytes;  // the ZIP64 field comes first
    ASSERT_EQ(archive.compare(field, 2, std::string("\x01\x00", 2)), 0);
    for (int i = 0; i < 8; ++i) archive[field + 4 + i] = static_cast<char>(size >> (8 * i));
    return;
  }
  FAIL() << "no central header for " << name;
}

// What the central directory alone shows wrong: a size no file has (2^63 and
// more, negative as an int64_t), an empty file with the CRC of some bytes. Such
// an entry is listed with size 0 and its open fails as damaged data does.
TEST_F(ZipEntryReaderTest, EntriesTheTableShowsDamagedAreListedWithSizeZeroAndDoNotOpen) {
  const struct {
    const char* path;
    bool deflate;
    const char* data;
    uint64_t claimed;  // the size recorded; 0: as written
    int64_t crc;       // the CRC recorded; -1: the real one
    int64_t listed;
    bool opens;
  } cases[] = {
      {"2^63.bin", true, "data", uint64_t{1} << 63, -1, 0, false},
      {"2^64-1.bin", true, "data", UINT64_MAX, -1, 0, false},
      {"2^63-1.bin", true, "data", uint64_t{INT64_MAX}, -1, INT64_MAX, true},
      {"empty-crc.txt", false, "", 0, 0x1234567, 0, false},
      {"empty-crc-deflated.txt", true, "", 0, 1, 0, false},
      {"empty.txt", false, "", 0, -1, 0, true},
      {"empty-deflated.txt", true, "", 0, -1, 0, true},
  };
  std::vector<ZipMember> members;
  for (const auto& c : cases) {
    members.emplace_back(c.path, c.data, c.deflate);
    members.back().zip64 = c.claimed != 0;
    members.back().crc = c.crc;
  }
  std::string archive = MakeZip(members);
  for (const auto& c : cases)
    if (c.claimed != 0) SetCentralSize(archive, c.path, c.claimed);
  ZipStatus status;
  fs_ = MountBytes(tmp_, archive, &status);
  ASSERT_NE(fs_, nullptr);
  std::map<std::string, int64_t> listedSizes;
  test::EnumPtr e(fs_->CreateEnum(""));
  ASSERT_NE(e, nullptr);
  while (e->MoveNext()) {
    char* name = nullptr;
    FileInfo info;
    ASSERT_TRUE(e->GetName(&name));
    ASSERT_TRUE(e->GetInfo(&info));
    listedSizes[test::TakeName(name)] = info.size;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileInfo info;
    ASSERT_TRUE(fs_->Stat(c.path, &info));
    EXPECT_EQ(info.type, FileType::kFile);
    EXPECT_EQ(info.size, c.listed);
    ASSERT_EQ(listedSizes.count(c.path), 1u) << "listed";
    EXPECT_EQ(listedSizes[c.path], c.listed) << "listed as Stat tells it";
    ClearError();
    FilePtr file = Open(c.path);
    EXPECT_EQ(file != nullptr, c.opens);
    if (file) {
      EXPECT_EQ(file->Size(), c.listed);
      char byte;
      if (c.listed == 0) {
        EXPECT_EQ(file->Read(&byte, 1), 0u);
      }
      continue;
    }
    EXPECT_EQ(LastError(), ErrorCode::kIo);
    EXPECT_EQ(OpenStatus(c.path), ZipStatus::kCorrupt);
  }
}

// One mount, one archive file, several threads each with its own entries'
// positions.
TEST_F(ZipEntryReaderTest, ThreadsReadOneArchiveAtOnce) {
  const std::string content = Text(150000);
  Mount({{"a.txt", content, true}, {"b.txt", content}});
  std::vector<std::string> results(6);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        FilePtr file(fs_->CreateFile(t % 2 == 0 ? "a.txt" : "b.txt", 0));
        results[t] = file ? ReadAll(*file) : std::string();
        if (results[t] != content) return;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < results.size(); ++t) EXPECT_TRUE(results[t] == content) << "thread " << t;
}

TEST_F(ZipEntryReaderTest, AnOpenEntryOutlivesItsFileSystem) {
  const std::string content = Text(100000);
  Mount({{"a.txt", content, true}, {"b.txt", content}});
  FilePtr a = Open("a.txt");
  FilePtr b = Open("b.txt");
  FilePtr again = Open("a.txt");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  char first[10];
  ASSERT_EQ(a->Read(first, sizeof first), 10u);
  fs_.reset();
  EXPECT_EQ(std::string(first, 10) + ReadAll(*a), content);
  EXPECT_EQ(ReadAll(*b), content);
  EXPECT_EQ(ReadAll(*again), content) << "each entry has its own position";
  // Closing: every later call fails, a second close too.
  EXPECT_TRUE(a->Flush());
  EXPECT_TRUE(a->Close());
  char byte;
  EXPECT_EQ(a->Read(&byte, 1), 0u);
  EXPECT_EQ(a->Seek(0, SEEK_SET), -1);
  EXPECT_EQ(a->Tell64(), -1);
  EXPECT_EQ(a->Size(), -1);
  EXPECT_FALSE(a->Flush());
  EXPECT_FALSE(a->Close());
}

}  // namespace
}  // namespace veskfs
