// Archives the zip tool made at build time (make_zip_fixture.cmake) from a
// tree that is kept beside them: every entry listed, read whole and in chunks
// at positions back and forth, byte for byte as on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "fs/zip/zip_entry_reader.h"
#include "fs/zip/zip_file_system.h"
#include "fs/zip_test_helpers.h"

namespace veskfs {
namespace {

namespace fs = std::filesystem;
using test::FilePtr;
using test::TempDir;

// The fixture, copied into the test's own directory.
class ZipToolArchiveTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fs::copy(test::U8(VESKFS_ZIP_FIXTURE_DIR), test::U8(tmp_.path()), fs::copy_options::recursive);
    expected_ = test::DiskTree(tmp_ / "tree");
    ZipStatus status;
    zip_ = OpenZipBackend((tmp_ / GetParam()).c_str(), &status);
    ASSERT_NE(zip_, nullptr) << static_cast<int>(status);
  }

  TempDir tmp_;
  std::map<std::string, std::string> expected_;
  test::FileSystemPtr zip_;
};

TEST_P(ZipToolArchiveTest, EveryEntryIsListedAndReadsAsOnDisk) {
  ASSERT_EQ(expected_.count("big/five.txt"), 1u);
  ASSERT_EQ(expected_.count(u8"names/\u00fcn\u00ef.txt"), 1u);
  EXPECT_EQ(test::Tree(*zip_), expected_);
  // Each file in one read of its size (and one byte more, which is not there).
  for (const auto& [name, content] : expected_) {
    if (name.back() == '/') continue;
    SCOPED_TRACE(name);
    FilePtr file(zip_->CreateFile(name.c_str(), 0));
    ASSERT_NE(file, nullptr);
    std::string buffer(content.size() + 1, '\0');
    ASSERT_EQ(file->Read(&buffer[0], static_cast<uint32_t>(buffer.size())), content.size());
    buffer.pop_back();
    EXPECT_TRUE(buffer == content);
    EXPECT_NE(file->AtEnd(), 0);
    EXPECT_FALSE(static_cast<ZipEntryReader&>(*file).Damaged());
  }
}

TEST_P(ZipToolArchiveTest, ChunksAtRandomPositionsMatch) {
  std::mt19937 random(15);
  for (const char* name : {"big/five.txt", "data/raw.bin", "data/deep/nested/leaf.txt"}) {
    SCOPED_TRACE(name);
    const std::string& content = expected_.at(name);
    FilePtr file(zip_->CreateFile(name, 0));
    ASSERT_NE(file, nullptr);
    for (int step = 0; step < 60; ++step) {
      const uint32_t at = random() % static_cast<uint32_t>(content.size());
      const uint32_t count = 1 + random() % 70000;
      ASSERT_EQ(file->Seek(static_cast<int32_t>(at), SEEK_SET), 0);
      std::string chunk(count, '\0');
      const uint32_t expected =
          std::min<uint32_t>(count, static_cast<uint32_t>(content.size()) - at);
      ASSERT_EQ(file->Read(&chunk[0], count), expected) << "at " << at;
      chunk.resize(expected);
      ASSERT_TRUE(chunk == content.substr(at, expected))
          << "at " << at << ", " << count << " bytes";
      EXPECT_EQ(file->Tell(), static_cast<int32_t>(at + expected));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ZipToolArchiveTest, ::testing::Values("fixture.zip", "streamed.zip"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

}  // namespace
}  // namespace veskfs
