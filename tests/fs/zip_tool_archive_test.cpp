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
  test::ExpectFilesReadWhole(*zip_, expected_, [](IFile& file) {
    EXPECT_FALSE(static_cast<ZipEntryReader&>(file).Damaged());
  });
}

TEST_P(ZipToolArchiveTest, ChunksAtRandomPositionsMatch) {
  for (const char* name : {"big/five.txt", "data/raw.bin", "data/deep/nested/leaf.txt"}) {
    SCOPED_TRACE(name);
    FilePtr file(zip_->CreateFile(name, 0));
    ASSERT_NE(file, nullptr);
    test::ExpectChunksAtRandomPositions(*file, expected_.at(name));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ZipToolArchiveTest, ::testing::Values("fixture.zip", "streamed.zip"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

}  // namespace
}  // namespace veskfs
