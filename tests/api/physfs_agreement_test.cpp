// PhysicsFS and the library read the same archives: the same entries, sizes
// and bytes. Natively only (PhysicsFS is a Linux test dependency). Each
// archive format adds its archives to a table of its own here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/archive_oracle.h"
#include "support/stored_writer.h"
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
using veskfs::test::TreeEntries;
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

// ISO 9660 images genisoimage and xorriso made at build time, against the
// trees they were made from. Here the readers differ on every image, and the
// format decides for the library: PhysicsFS 3.0.2 refuses each one as
// corrupt. The first two records of every directory are the directory itself
// and its parent; PhysicsFS reads the first as an entry, finds that its
// extent is the directory's own, and takes that for a loop. The library passes
// over both records, as the format has them, and lists what the tree held:
// Joliet and Rock Ridge names, which PhysicsFS 3.0.2 would not read anyway
// (it reads no Rock Ridge), included.
TEST(PhysfsAgreement, IsoImagesReadAsTheTreesTheyWereMadeFrom) {
  const std::string dir = VESKFS_ISO_FIXTURE_DIR;
  const struct {
    const char* image;
    const char* tree;
    bool movedDirectory;  // genisoimage's rr_moved, where it relocated a deep directory
  } cases[] = {
      {"plain.iso", "tree", false},
      {"joliet.iso", "rich", false},
      {"rockridge.iso", "rich", true},
      {"xorriso.iso", "rich", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string image = dir + "/" + c.image;
    std::string physfsError, veskfsError;
    EXPECT_EQ(PhysfsEntries(image, &physfsError), std::vector<ArchiveEntry>());
    EXPECT_NE(physfsError.find("corrupt"), std::string::npos) << physfsError;
    std::vector<ArchiveEntry> expected = TreeEntries(dir + "/" + c.tree);
    if (c.movedDirectory) {
      // Listed as every directory is: no bytes, the hash of none.
      const auto directory =
          std::find_if(expected.begin(), expected.end(),
                       [](const ArchiveEntry& e) { return e.path.back() == '/'; });
      ASSERT_NE(directory, expected.end());
      expected.push_back({"rr_moved/", 0, directory->hash});
    }
    const std::vector<ArchiveEntry> veskfs = VeskfsEntries(image, &veskfsError);
    ASSERT_EQ(veskfsError, "");
    EXPECT_GT(veskfs.size(), 10u);
    std::vector<ArchiveEntry> sorted = expected;
    std::sort(sorted.begin(), sorted.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.path < b.path; });
    EXPECT_EQ(veskfs, sorted);
  }
}

// ---- The flat archive formats --------------------------------------------
// Each format's sample archive (written at build time) and a few of its own
// cases, read by both. Where they differ, the test after the table says which
// is right and why.

struct StoredCase {
  const char* what;
  std::string bytes;
};

// The cases of one format, each written as case.<extension>: PhysicsFS tries
// the archiver of the extension first.
void ExpectStoredCasesAlike(const veskfs::test::StoredFormat& format,
                            const std::vector<StoredCase>& cases) {
  veskfs::test::TempDir dir;
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(std::string(format.name) + ": " + c.what);
    const std::string name = std::string("case.") + format.extension;
    dir.WriteFile(name, c.bytes);
    ExpectSameEntries(dir / name);
  }
}

const veskfs::test::StoredFormat& Format(const std::string& name) {
  for (const auto& format : veskfs::test::kStoredFormats)
    if (format.name == name) return format;
  throw std::invalid_argument(name);
}

std::vector<StoredCase> CommonCases(const veskfs::test::StoredFormat& format) {
  std::vector<StoredCase> cases = {
      {"the sample archive", veskfs::test::ReadSample(VESKFS_STORED_FIXTURE_DIR, format)},
      {"one empty file", format.make({{"E", ""}})},
      {"a name as long as the field", format.make({{std::string(format.maxName, 'N'), "long"}})},
      {"two files of one name", format.make({{"SAME", "first"}, {"SAME", "second"}})},
  };
  return cases;
}

TEST(PhysfsAgreement, PakArchivesReadAlike) {
  const auto& format = Format("pak");
  std::vector<StoredCase> cases = CommonCases(format);
  cases.push_back(
      {"nested directories",
       veskfs::test::MakePak({{"a/b/c/d.txt", "deep"}, {"a/b/e.txt", "e"}, {"a/f.txt", "f"}})});
  ExpectStoredCasesAlike(format, cases);
}

TEST(PhysfsAgreement, WadArchivesReadAlike) {
  const auto& format = Format("wad");
  std::vector<StoredCase> cases = CommonCases(format);
  cases.push_back({"an IWAD with maps",
                   veskfs::test::MakeWad(
                       {{"E1M1", ""}, {"THINGS", "one"}, {"MAP01", ""}, {"THINGS", "two"}}, true)});
  ExpectStoredCasesAlike(format, cases);
}

TEST(PhysfsAgreement, GrpArchivesReadAlike) {
  ExpectStoredCasesAlike(Format("grp"), CommonCases(Format("grp")));
}

TEST(PhysfsAgreement, HogArchivesReadAlike) {
  ExpectStoredCasesAlike(Format("hog"), CommonCases(Format("hog")));
}

TEST(PhysfsAgreement, MvlArchivesReadAlike) {
  ExpectStoredCasesAlike(Format("mvl"), CommonCases(Format("mvl")));
}

TEST(PhysfsAgreement, SlbArchivesReadAlike) {
  const auto& format = Format("slb");
  std::vector<StoredCase> cases = CommonCases(format);
  cases.push_back({"nested directories", veskfs::test::MakeSlb({{"tex/ships/hull.tga", "hull"},
                                                                {"tex/sky.tga", "sky"}})});
  ExpectStoredCasesAlike(format, cases);
}

TEST(PhysfsAgreement, VdfArchivesWithoutDirectoriesReadAlike) {
  ExpectStoredCasesAlike(Format("vdf"), {{"files at the top", veskfs::test::MakeVdf({
                                                                  {"A.TEX", "a"},
                                                                  {"B.WAV", std::string(5000, 'b')},
                                                                  {"EMPTY", ""},
                                                              })}});
}

// Where the readers differ on a VDF, the format decides. Its catalogue is a
// tree: a directory's record points at the run of records it holds. The
// library lists each file under its directories; PhysicsFS 3.0.2 passes the
// directory records over and lists every file by its own name at the top
// (so two files of one name in two directories are one file there). The
// bytes of each file are the same.
TEST(PhysfsAgreement, AVdfIsTheTreeItsCatalogueDescribes) {
  veskfs::test::TempDir dir;
  dir.WriteFile("tree.vdf", veskfs::test::MakeVdf({{"_WORK/DATA/A.TEX", "texture"},
                                                   {"_WORK/SOUND/B.WAV", "sound"},
                                                   {"TOP.TXT", "top"}}));
  std::string error;
  const std::vector<ArchiveEntry> veskfs = VeskfsEntries(dir / "tree.vdf", &error);
  ASSERT_EQ(error, "");
  const std::vector<ArchiveEntry> physfs = PhysfsEntries(dir / "tree.vdf", &error);
  ASSERT_EQ(error, "");
  std::vector<std::string> veskfsPaths, physfsPaths;
  for (const ArchiveEntry& entry : veskfs) veskfsPaths.push_back(entry.path);
  for (const ArchiveEntry& entry : physfs) physfsPaths.push_back(entry.path);
  EXPECT_EQ(veskfsPaths,
            (std::vector<std::string>{"TOP.TXT", "_WORK/", "_WORK/DATA/", "_WORK/DATA/A.TEX",
                                      "_WORK/SOUND/", "_WORK/SOUND/B.WAV"}));
  EXPECT_EQ(physfsPaths, (std::vector<std::string>{"A.TEX", "B.WAV", "TOP.TXT"}));
  // File by file, by last part, the same sizes and bytes.
  for (const ArchiveEntry& ours : veskfs) {
    if (ours.path.back() == '/') continue;
    const std::string leaf = ours.path.substr(ours.path.rfind('/') + 1);
    const auto theirs = std::find_if(physfs.begin(), physfs.end(),
                                     [&](const ArchiveEntry& e) { return e.path == leaf; });
    ASSERT_NE(theirs, physfs.end()) << leaf;
    EXPECT_EQ(ours.size, theirs->size);
    EXPECT_EQ(ours.hash, theirs->hash);
  }
}

// The names of these formats come from DOS tools: a byte above 0x7F is in
// code page 437, which the library decodes (as for a zip name not marked
// UTF-8); PhysicsFS passes the bytes on. The bytes of the file agree.
TEST(PhysfsAgreement, AWadNameOutsideAsciiIsCodePage437) {
  veskfs::test::TempDir dir;
  dir.WriteFile("cp437.wad", veskfs::test::MakeWad({{"\x84RGER", "lump"}}));
  std::string error;
  const std::vector<ArchiveEntry> veskfs = VeskfsEntries(dir / "cp437.wad", &error);
  ASSERT_EQ(error, "");
  const std::vector<ArchiveEntry> physfs = PhysfsEntries(dir / "cp437.wad", &error);
  ASSERT_EQ(veskfs.size(), 1u);
  ASSERT_EQ(physfs.size(), 1u);
  EXPECT_EQ(veskfs[0].path, "\xc3\xa4RGER");
  EXPECT_EQ(physfs[0].path, "\x84RGER");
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
