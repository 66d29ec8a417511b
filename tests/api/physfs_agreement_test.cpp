// PhysicsFS and the library read the same archives: the same entries, sizes
// and bytes. Natively only (PhysicsFS is a Linux test dependency). Each
// archive format adds its archives to a table of its own here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_oracle.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

// PhysicsFS 3.0.2 leaks blocks of its own when it reads 7z archives and zip
// entries of a method it does not know (every frame of those reports is in
// libphysfs): under LeakSanitizer they are its, not the library's, and are
// not reported. The hook is read only by LeakSanitizer.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libphysfs.so\n";
}

namespace {

using veskfs::test::ArchiveEntry;
using veskfs::test::MakeZip;
using veskfs::test::PhysfsEntries;
using veskfs::test::VeskfsEntries;
using veskfs::test::ZipMember;

// Both readers list the archive at path alike, and list something.
void ExpectSameEntries(const std::string& path) {
  std::string physfsError, veskfsError;
  const std::vector<ArchiveEntry> physfs = PhysfsEntries(path, &physfsError);
  const std::vector<ArchiveEntry> veskfs = VeskfsEntries(path, &veskfsError);
  ASSERT_EQ(physfsError, "");
  ASSERT_EQ(veskfsError, "");
  EXPECT_FALSE(veskfs.empty());
  EXPECT_EQ(veskfs, physfs);
}

// A deflated member whose name is marked as UTF-8 (general-purpose bit 11).
ZipMember Utf8Named(const std::string& name, const std::string& data) {
  ZipMember member(name, data, true);
  member.flags = 0x800;
  return member;
}

struct ZipCase {
  const char* what;
  std::vector<ZipMember> members;
};

TEST(PhysfsAgreement, ZipArchivesReadAlike) {
  const std::string big(300000, 'z');
  std::string noise;
  for (int i = 0; i < 70000; ++i) noise += static_cast<char>((i * 7919) >> 3);
  const std::vector<ZipCase> cases = {
      {"stored and deflated", {{"a.txt", "alpha"}, {"b.bin", big, true}}},
      {"nested, directories implied", {{"x/y/z.txt", "deep"}, {"x/w.txt", noise, true}}},
      {"explicit directory and an empty file", {{"d/"}, {"d/empty"}, {"top", "t"}}},
      {"non-ASCII names, marked UTF-8", {Utf8Named("\xc3\xa4rger/\xe2\x82\xac.txt", "euro")}},
  };
  veskfs::test::TempDir dir;
  for (const ZipCase& c : cases) {
    SCOPED_TRACE(c.what);
    dir.WriteFile("case.zip", MakeZip(c.members));
    ExpectSameEntries(dir / "case.zip");
  }
}

// Where the readers differ, the format decides. A name not marked as UTF-8 is
// in code page 437 (APPNOTE, appendix D): the library decodes it so, PhysicsFS
// 3.0.2 passes the bytes on as if they were UTF-8.
TEST(PhysfsAgreement, AZipNameNotMarkedUtf8IsCodePage437) {
  veskfs::test::TempDir dir;
  dir.WriteFile("cp437.zip", MakeZip({{"\x84.txt", "a umlaut in code page 437"}}));
  std::string error;
  const std::vector<ArchiveEntry> veskfs = VeskfsEntries(dir / "cp437.zip", &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(veskfs.size(), 1u);
  EXPECT_EQ(veskfs[0].path, "\xc3\xa4.txt");  // U+00E4, as code page 437 has it at 0x84
  const std::vector<ArchiveEntry> physfs = PhysfsEntries(dir / "cp437.zip", &error);
  ASSERT_EQ(physfs.size(), 1u);
  EXPECT_EQ(physfs[0].path, "\x84.txt");
  EXPECT_EQ(veskfs[0].hash, physfs[0].hash);
}

// 7z: the archives 7zz made at build time for the 7z backend's tests
// (tests/fs/make_sevenzip_fixture.cmake), read by both.
std::string SevenZipFixture(const char* name) {
  return std::string(VESKFS_SEVENZIP_FIXTURE_DIR) + "/" + name;
}

TEST(PhysfsAgreement, SevenZipArchivesReadAlike) {
  for (const char* name :
       {"lzma2.7z", "lzma.7z", "nonsolid.7z", "plain-header.7z", "copy.7z", "huge.7z"}) {
    SCOPED_TRACE(name);
    ExpectSameEntries(SevenZipFixture(name));
  }
}

// A BCJ filter before LZMA2 is a valid folder (two coders and a bind pair)
// that neither reads: both list the entries and refuse their data.
TEST(PhysfsAgreement, SevenZipFiltersAreReadByNeither) {
  std::string physfsError, veskfsError;
  EXPECT_TRUE(PhysfsEntries(SevenZipFixture("bcj.7z"), &physfsError).empty());
  EXPECT_NE(physfsError.find("cannot open"), std::string::npos) << physfsError;
  EXPECT_TRUE(VeskfsEntries(SevenZipFixture("bcj.7z"), &veskfsError).empty());
  EXPECT_NE(veskfsError.find("not supported"), std::string::npos) << veskfsError;
}

// Zip entries of method 14 (LZMA), as 7zz writes them. Here the readers
// differ and the format decides for the library: method 14 is LZMA (APPNOTE
// 4.4.5), and an entry holds as many bytes as its central header's size
// says. PhysicsFS 3.0.2 knows stored and deflated only, and gives a method-14
// entry's compressed bytes, cut short, as its content. The library reads the
// same entries and bytes as from the 7z archives of the same tree; the two
// agree on the entries 7zz stored (small or empty files, directories).
TEST(PhysfsAgreement, ZipLzmaEntriesAreLzmaAsTheFormatSays) {
  std::string error;
  const std::vector<ArchiveEntry> veskfs = VeskfsEntries(SevenZipFixture("lzma.zip"), &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(veskfs, VeskfsEntries(SevenZipFixture("lzma2.7z"), &error));
  EXPECT_EQ(veskfs, PhysfsEntries(SevenZipFixture("lzma2.7z"), &error));
  const std::vector<ArchiveEntry> physfs = PhysfsEntries(SevenZipFixture("lzma.zip"), &error);
  ASSERT_EQ(physfs.size(), veskfs.size());
  size_t differing = 0;
  for (size_t i = 0; i < veskfs.size(); ++i) {
    SCOPED_TRACE(veskfs[i].path);
    EXPECT_EQ(physfs[i].path, veskfs[i].path);
    if (physfs[i] == veskfs[i]) continue;
    ++differing;
    EXPECT_NE(physfs[i].size, veskfs[i].size);
  }
  // big.txt, raw.bin and leaf.txt: the entries 7zz compressed.
  EXPECT_EQ(differing, 3u);
}

}  // namespace
