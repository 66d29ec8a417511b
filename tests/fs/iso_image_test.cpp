// Images genisoimage and xorriso made at build time (make_iso_fixture.cmake)
// from trees kept beside them: every entry listed under the names the tree
// had, read whole and in chunks at positions back and forth, byte for byte as
// on disk; the names each kind of image gives; a file in two parts; and an
// image mounted through the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "fs/iso9660/iso_file_system.h"
#include "fs/iso_test_helpers.h"
#include "fs/zip_test_helpers.h"
#include "veskfs.h"

namespace veskfs {
namespace {

namespace fs = std::filesystem;
using test::FilePtr;

struct ImageCase {
  const char* image;
  const char* tree;  // the directory it was made from
  IsoIndex::Names names;
  const char* extra;  // a directory the writer adds, or ""
};

void PrintTo(const ImageCase& c, std::ostream* out) {
  *out << c.image;
}

class IsoImageTest : public ::testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    expected_ = test::DiskTree(std::string(VESKFS_ISO_FIXTURE_DIR) + "/" + GetParam().tree);
    if (*GetParam().extra != '\0') expected_[GetParam().extra] = "";
    ErrorCode code;
    iso_ = test::MountImage(test::FixtureImage(GetParam().image), &code);
    ASSERT_NE(iso_, nullptr) << static_cast<int>(code);
  }

  const IsoIndex& Index() const { return static_cast<IsoFileSystem&>(*iso_).index(); }

  std::map<std::string, std::string> expected_;
  test::FileSystemPtr iso_;
};

TEST_P(IsoImageTest, EveryEntryIsListedUnderItsNameAndReadsAsOnDisk) {
  ASSERT_EQ(expected_.count("big/large.txt"), 1u);
  ASSERT_EQ(expected_.count("NOEXT"), 1u);  // recorded as "NOEXT.;1"
  EXPECT_EQ(Index().names(), GetParam().names);
  EXPECT_EQ(test::Tree(*iso_), expected_);
  // Each file in one read of its size and one byte more, which is not there.
  test::ExpectFilesReadWhole(*iso_, expected_);
}

TEST_P(IsoImageTest, ChunksAtRandomPositionsMatch) {
  std::mt19937 random(23);
  const std::string& content = expected_.at("big/large.txt");
  FilePtr file(iso_->CreateFile("big/large.txt", 0));
  ASSERT_NE(file, nullptr);
  for (int step = 0; step < 80; ++step) {
    const uint32_t at = random() % static_cast<uint32_t>(content.size());
    const uint32_t count = 1 + random() % 70000;
    ASSERT_EQ(file->Seek(static_cast<int32_t>(at), SEEK_SET), 0);
    std::string chunk(count, '\0');
    const uint32_t expected = std::min<uint32_t>(count, static_cast<uint32_t>(content.size()) - at);
    ASSERT_EQ(file->Read(&chunk[0], count), expected) << "at " << at;
    chunk.resize(expected);
    ASSERT_TRUE(chunk == content.substr(at, expected)) << "at " << at << ", " << count << " bytes";
    EXPECT_EQ(file->Tell(), static_cast<int32_t>(at + expected));
  }
  ASSERT_EQ(file->Seek(-5, SEEK_END), 0);
  char tail[16];
  EXPECT_EQ(file->Read(tail, sizeof tail), 5u);
  EXPECT_EQ(std::string(tail, 5), content.substr(content.size() - 5));
  EXPECT_NE(file->Seek(-1, SEEK_SET), 0);
}

// Sizes, kinds, times as the files had them (the format keeps seconds and a
// zone), and what an image refuses: writing, and opening a directory.
TEST_P(IsoImageTest, EntriesTellWhatTheFilesWere) {
  const std::string tree = std::string(VESKFS_ISO_FIXTURE_DIR) + "/" + GetParam().tree;
  FileInfo info;
  ASSERT_TRUE(iso_->Stat("data/raw.bin", &info));
  EXPECT_EQ(info.type, FileType::kFile);
  EXPECT_EQ(info.size, static_cast<int64_t>(expected_.at("data/raw.bin").size()));
  EXPECT_EQ(info.flags, kInfoReadOnly);
  veskfsInfo onDisk;
  veskfsDirHandle* dir = veskfsOpenDir(tree.c_str());
  ASSERT_NE(dir, nullptr);
  EXPECT_TRUE(veskfsStat(dir, "data/raw.bin", &onDisk));
  veskfsCloseDir(dir);
  EXPECT_NEAR(static_cast<double>(info.modified), static_cast<double>(onDisk.modified), 1.0);
  ASSERT_TRUE(iso_->Stat("data/deep", &info));
  EXPECT_EQ(info.type, FileType::kDirectory);
  EXPECT_EQ(info.size, 0);
  ASSERT_TRUE(iso_->Stat("missing.txt", &info));
  EXPECT_EQ(info.type, FileType::kMissing);
  ASSERT_TRUE(iso_->Stat("data/./deep/../raw.bin", &info));
  EXPECT_EQ(info.type, FileType::kFile);
  ASSERT_TRUE(iso_->Stat("../readme.txt", &info));
  EXPECT_EQ(info.type, FileType::kMissing);

  EXPECT_EQ(FilePtr(iso_->CreateFile("readme.txt", 1)), nullptr);
  EXPECT_EQ(LastError(), ErrorCode::kReadOnlyFileSystem);
  EXPECT_EQ(FilePtr(iso_->CreateFile("data", 0)), nullptr);
  EXPECT_EQ(LastError(), ErrorCode::kIsADirectory);
  EXPECT_EQ(FilePtr(iso_->CreateFile("readme.txt/x", 0)), nullptr);
  EXPECT_EQ(LastError(), ErrorCode::kNotFound);
  FilePtr file(iso_->CreateFile("readme.txt", 0));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("x", 1), 0u);
  EXPECT_EQ(LastError(), ErrorCode::kReadOnlyFileSystem);
  // A listing in byte order of the names, with full names and what each is.
  test::EnumPtr listing(iso_->CreateEnum("data/"));
  ASSERT_NE(listing, nullptr);
  for (const char* expected : {"data/deep/", "data/raw.bin"}) {
    ASSERT_TRUE(listing->MoveNext());
    char* full = nullptr;
    ASSERT_TRUE(listing->GetFullName(&full));
    EXPECT_EQ(test::TakeName(full), expected);
    FileInfo listed;
    ASSERT_TRUE(listing->GetInfo(&listed));
    EXPECT_EQ(listed.type,
              std::string(expected).back() == '/' ? FileType::kDirectory : FileType::kFile);
  }
  EXPECT_FALSE(listing->MoveNext());
  EXPECT_EQ(test::EnumPtr(iso_->CreateEnum("readme.txt")), nullptr);
  EXPECT_EQ(LastError(), ErrorCode::kNotADirectory);
}

INSTANTIATE_TEST_SUITE_P(
    Images, IsoImageTest,
    ::testing::Values(ImageCase{"plain.iso", "tree", IsoIndex::Names::kPlain, ""},
                      ImageCase{"joliet.iso", "rich", IsoIndex::Names::kJoliet, ""},
                      // genisoimage keeps the directory it moved the deep one
                      // to: a real directory of the image, empty once what it
                      // holds is listed where it belongs.
                      ImageCase{"rockridge.iso", "rich", IsoIndex::Names::kRockRidge, "rr_moved/"},
                      ImageCase{"xorriso.iso", "rich", IsoIndex::Names::kRockRidge, ""}),
    [](const ::testing::TestParamInfo<ImageCase>& info) {
      return std::string(info.param.image).substr(0, std::string(info.param.image).find('.'));
    });

// A file in parts: every record but the last flagged as having more. Made from
// the two files "part.bin" and "part.bio", which lie side by side in their
// directory: the second renamed as the first, the first flagged.
TEST(IsoMultiExtent, APartedFileReadsAsOnePartAfterTheOther) {
  std::string image = test::FixtureImage("plain.iso");
  const size_t first = test::RecordAt(image, "part.bin;1");
  const size_t second = test::RecordAt(image, "part.bio;1");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  image[first + 25] = static_cast<char>(image[first + 25] | 0x80);
  image[second + 33 + 7] = 'n';
  const std::string whole = "the first part of a file, and its second part\n";
  ErrorCode code;
  test::FileSystemPtr iso = test::MountImage(image, &code);
  ASSERT_NE(iso, nullptr) << static_cast<int>(code);
  std::map<std::string, std::string> tree = test::Tree(*iso);
  EXPECT_EQ(tree.count("part.bio"), 0u);
  EXPECT_EQ(tree["part.bin"], whole);
  FilePtr file(iso->CreateFile("part.bin", 0));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), static_cast<int64_t>(whole.size()));
  // Reads that start in one part and end in the other, at every place.
  for (uint32_t at = 0; at < whole.size(); ++at) {
    ASSERT_EQ(file->Seek(static_cast<int32_t>(at), SEEK_SET), 0);
    char buffer[64];
    const uint32_t got = file->Read(buffer, 7);
    ASSERT_EQ(std::string(buffer, got), whole.substr(at, 7)) << "at " << at;
  }
}

// The exports mount an image by its bytes, whatever the file is called.
TEST(IsoMount, TheExportsMountAnImageByItsContent) {
  test::TempDir tmp;
  tmp.WriteFile("disc.dat", test::FixtureImage("joliet.iso"));
  ASSERT_TRUE(veskFSMount("disc:", (tmp / "disc.dat").c_str(), 0)) << veskfsLastError();
  StreamStub* stub = veskFSCreateStub(u8"disc:\u00fcn\u00ef.txt", 0);
  ASSERT_NE(stub, nullptr) << veskfsLastError();
  char buffer[64];
  const uint32_t got = stub->read(stub->file, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got), "non-ASCII name\n");
  veskFSDeleteStub(stub);
  veskfsEnumHandle* listing = veskFSCreateEnum("disc:a/b/c/d/e/f/g/h/i/j/");
  ASSERT_NE(listing, nullptr) << veskfsLastError();
  ASSERT_TRUE(veskfsMoveNext(listing));
  char* name = nullptr;
  ASSERT_TRUE(veskfsGetName(listing, &name));
  EXPECT_STREQ(name, "k.txt");
  veskfsFreeName(name);
  veskfsCloseEnum(listing);
  veskFSUnmountPath("disc:");
}

}  // namespace
}  // namespace veskfs
