// Archives 7zz made at build time (make_sevenzip_fixture.cmake) from a tree
// kept beside them: every entry listed, read whole, in chunks at positions
// back and forth, and the files of a solid block in reverse order, byte for
// byte as on disk; zip method 14 through the same decoder; the forms not read
// refused as not supported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "fs/file_source.h"
#include "fs/sevenzip/sevenzip_file_system.h"
#include "fs/zip/zip_file_system.h"
#include "fs/zip_test_helpers.h"

namespace veskfs {
namespace {

namespace fs = std::filesystem;
using test::FilePtr;
using test::TempDir;

test::FileSystemPtr OpenFixture(const TempDir& tmp, const std::string& name,
                                ErrorCode* error = nullptr) {
  const std::string path = (tmp / name).c_str();
  if (name.size() > 4 && name.substr(name.size() - 4) == ".zip") {
    ZipStatus status;
    test::FileSystemPtr zip = OpenZipBackend(path.c_str(), &status);
    if (error != nullptr) *error = ErrorCodeOf(status);
    return zip;
  }
  std::shared_ptr<const ByteSource> source = OpenFileSource(path.c_str());
  if (!source) return nullptr;
  SevenZipStatus status;
  test::FileSystemPtr archive = OpenSevenZipBackend(std::move(source), &status);
  if (error != nullptr) *error = ErrorCodeOf(status);
  return archive;
}

class SevenZipFixture {
 protected:
  void CopyFixture() {
    fs::copy(test::U8(VESKFS_SEVENZIP_FIXTURE_DIR), test::U8(tmp_.path()),
             fs::copy_options::recursive);
  }
  TempDir tmp_;
};

class SevenZipToolArchiveTest : public ::testing::TestWithParam<const char*>,
                                protected SevenZipFixture {
 protected:
  void SetUp() override {
    CopyFixture();
    expected_ = test::DiskTree(tmp_ / "tree");
    archive_ = OpenFixture(tmp_, GetParam());
    ASSERT_NE(archive_, nullptr);
  }

  std::map<std::string, std::string> expected_;
  test::FileSystemPtr archive_;
};

TEST_P(SevenZipToolArchiveTest, EveryEntryIsListedAndReadsAsOnDisk) {
  ASSERT_EQ(expected_.count("empty-dir/"), 1u);
  ASSERT_EQ(expected_.count("empty.txt"), 1u);
  ASSERT_EQ(expected_.count(u8"names/\u00fcn\u00ef.txt"), 1u);
  EXPECT_EQ(test::Tree(*archive_), expected_);
  test::ExpectFilesReadWhole(*archive_, expected_);
}

TEST_P(SevenZipToolArchiveTest, ChunksAtRandomPositionsMatch) {
  for (const char* name : {"data/big.txt", "data/raw.bin", "data/deep/nested/leaf.txt"}) {
    SCOPED_TRACE(name);
    FilePtr file(archive_->CreateFile(name, 0));
    ASSERT_NE(file, nullptr);
    test::ExpectChunksAtRandomPositions(*file, expected_.at(name));
  }
}

// The last file first, each file open at once beside the others: every one
// reads as on disk, whatever the order its block is decoded in.
TEST_P(SevenZipToolArchiveTest, FilesReadInReverseOrderWhileOthersAreOpen) {
  std::vector<std::pair<std::string, FilePtr>> open;
  for (auto it = expected_.rbegin(); it != expected_.rend(); ++it) {
    if (it->first.back() == '/') continue;
    open.emplace_back(it->first, FilePtr(archive_->CreateFile(it->first.c_str(), 0)));
    ASSERT_NE(open.back().second, nullptr) << it->first;
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& [name, file] : open) {
      SCOPED_TRACE(name);
      const std::string& content = expected_.at(name);
      ASSERT_EQ(file->Seek(0, SEEK_SET), 0);
      std::string buffer(content.size(), '\0');
      ASSERT_EQ(file->Read(&buffer[0], static_cast<uint32_t>(buffer.size())), content.size());
      EXPECT_TRUE(buffer == content);
    }
  }
  if (auto* sevenzip = dynamic_cast<SevenZipFileSystem*>(archive_.get())) {
    EXPECT_LE(sevenzip->cache().HeldBytes(), kMaxSolidCacheBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, SevenZipToolArchiveTest,
                         ::testing::Values("lzma2.7z", "lzma.7z", "nonsolid.7z", "plain-header.7z",
                                           "copy.7z", "lzma.zip"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

class SevenZipRefusedTest : public ::testing::Test, protected SevenZipFixture {
 protected:
  void SetUp() override { CopyFixture(); }
};

// A filter before the coder, or encrypted data: the archive lists, its files
// open as not supported (an empty one, which has no data, opens). With the
// header encrypted too, nothing can be listed: the mount is refused.
TEST_F(SevenZipRefusedTest, FiltersAndEncryptionAreNotSupported) {
  for (const char* name : {"bcj.7z", "encrypted.7z"}) {
    SCOPED_TRACE(name);
    test::FileSystemPtr archive = OpenFixture(tmp_, name);
    ASSERT_NE(archive, nullptr);
    uint8_t exists = 0;
    ASSERT_TRUE(archive->IsFileExist("data/big.txt", &exists));
    EXPECT_EQ(exists, 1);
    ClearError();
    EXPECT_EQ(archive->CreateFile("data/big.txt", 0), nullptr);
    EXPECT_EQ(LastError(), ErrorCode::kNotSupported);
    FilePtr empty(archive->CreateFile("empty.txt", 0));
    ASSERT_NE(empty, nullptr);
    char byte;
    EXPECT_EQ(empty->Read(&byte, 1), 0u);
  }
  ErrorCode error = ErrorCode::kNone;
  EXPECT_EQ(OpenFixture(tmp_, "encrypted-header.7z", &error), nullptr);
  EXPECT_EQ(error, ErrorCode::kNotSupported);
}

// A folder larger than the cache keeps: read through the entry's own
// decoder, forward and back.
TEST_F(SevenZipRefusedTest, AFolderPastTheCacheBoundReadsThroughItsOwnDecoder) {
  test::FileSystemPtr archive = OpenFixture(tmp_, "huge.7z");
  ASSERT_NE(archive, nullptr);
  FilePtr file(archive->CreateFile("huge.txt", 0));
  ASSERT_NE(file, nullptr);
  const int64_t size = int64_t{72} << 20;
  ASSERT_EQ(file->Size(), size);
  ASSERT_GT(static_cast<uint64_t>(size), kMaxCachedFolderBytes);
  const char* pattern = "0123456789abcdef";
  for (const int64_t at : {size - 100, int64_t{5}, size / 2 + 3, int64_t{0}}) {
    SCOPED_TRACE(at);
    ASSERT_EQ(file->Seek64(at, SEEK_SET), 0);
    char chunk[64];
    ASSERT_EQ(file->Read(chunk, sizeof(chunk)), sizeof(chunk));
    for (size_t i = 0; i < sizeof(chunk); ++i)
      ASSERT_EQ(chunk[i], pattern[(at + static_cast<int64_t>(i)) % 16]);
  }
  EXPECT_EQ(static_cast<SevenZipFileSystem&>(*archive).cache().HeldBytes(), 0u);
}

}  // namespace
}  // namespace veskfs
