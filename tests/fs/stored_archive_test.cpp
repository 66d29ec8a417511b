// The flat archive formats (PAK, WAD, GRP, HOG, MVL, SLB, VDF): the sample
// archive of each, written at build time, listed and read whole and in pieces
// back and forth; then, format by format, tables of damaged and hostile
// archives: each either mounts with what can be read or fails with the
// reason a damaged archive gives (an I/O error), a file of no format is no
// archive, and no name leaves the archive.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/grp/grp_archive.h"
#include "fs/hog/hog_archive.h"
#include "fs/mvl/mvl_archive.h"
#include "fs/pak/pak_archive.h"
#include "fs/slb/slb_archive.h"
#include "fs/vdf/vdf_archive.h"
#include "fs/wad/wad_archive.h"
#include "fs/zip_test_helpers.h"
#include "support/stored_writer.h"
#include "support/zip_writer.h"

namespace veskfs {
namespace {

using test::FilePtr;
using test::StoredFormat;
using test::StoredMembers;

using OpenFunction = std::unique_ptr<IFileSystem> (*)(std::shared_ptr<const ByteSource>,
                                                      ArchiveStatus*);

OpenFunction OpenerOf(const std::string& format) {
  const std::map<std::string, OpenFunction> openers = {
      {"pak", OpenPakBackend}, {"wad", OpenWadBackend}, {"grp", OpenGrpBackend},
      {"hog", OpenHogBackend}, {"mvl", OpenMvlBackend}, {"slb", OpenSlbBackend},
      {"vdf", OpenVdfBackend},
  };
  return openers.at(format);
}

const StoredFormat& Format(const std::string& name) {
  for (const StoredFormat& format : test::kStoredFormats)
    if (format.name == name) return format;
  throw std::invalid_argument(name);
}

// The archive in bytes (kept alive by the source the file system holds).
struct Opened {
  test::FileSystemPtr fs;
  ArchiveStatus status = ArchiveStatus::kOk;
  ErrorCode error = ErrorCode::kNone;
};
Opened Open(const std::string& format, const std::string& bytes) {
  auto held = std::make_shared<std::string>(bytes);
  // A source that owns its bytes: a memory source and the string, together.
  struct OwningSource final : ByteSource {
    explicit OwningSource(std::shared_ptr<std::string> text)
        : ByteSource(text->size()), text_(std::move(text)), memory_(text_->data(), text_->size()) {}
    bool ReadWithin(void* buffer, uint64_t count, uint64_t offset) const override {
      return memory_.ReadExact(buffer, count, offset);
    }
    std::shared_ptr<std::string> text_;
    MemorySource memory_;
  };
  Opened opened;
  SetError(ErrorCode::kNone);
  opened.fs = OpenerOf(format)(std::make_shared<OwningSource>(held), &opened.status);
  opened.error = LastError();
  return opened;
}

// What a walk of the archive should give for members: the last file of each
// name, and the directories the names imply.
std::map<std::string, std::string> Expected(const StoredMembers& members) {
  std::map<std::string, std::string> out;
  for (const test::StoredMember& m : members) {
    out[m.name] = m.data;
    for (size_t slash = m.name.find('/'); slash != std::string::npos;
         slash = m.name.find('/', slash + 1))
      out[m.name.substr(0, slash + 1)] = "";
  }
  return out;
}

class SampleArchive : public ::testing::TestWithParam<StoredFormat> {};

TEST_P(SampleArchive, EveryFileIsListedAndReadsAsWritten) {
  const StoredFormat& format = GetParam();
  const std::string bytes = test::ReadSample(VESKFS_STORED_FIXTURE_DIR, format);
  ASSERT_FALSE(bytes.empty());
  Opened opened = Open(format.name, bytes);
  ASSERT_NE(opened.fs, nullptr) << static_cast<int>(opened.status);
  const std::map<std::string, std::string> expected = Expected(test::SampleMembers(format));
  EXPECT_EQ(test::Tree(*opened.fs), expected);

  for (const auto& [name, content] : expected) {
    SCOPED_TRACE(name);
    FileInfo info;
    ASSERT_TRUE(opened.fs->Stat(name.substr(0, name.size() - (name.back() == '/')).c_str(), &info));
    if (name.back() == '/') {
      EXPECT_EQ(info.type, FileType::kDirectory);
      continue;
    }
    EXPECT_EQ(info.type, FileType::kFile);
    EXPECT_EQ(info.size, static_cast<int64_t>(content.size()));
    EXPECT_EQ(info.flags & kInfoReadOnly, kInfoReadOnly);
    // Pieces from the end backwards, then a read past the end.
    FilePtr file(opened.fs->CreateFile(name.c_str(), 0));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), static_cast<int64_t>(content.size()));
    const size_t piece = 4099;
    std::string backwards(content.size(), '\0');
    for (size_t end = content.size(); end > 0;) {
      const size_t start = end > piece ? end - piece : 0;
      ASSERT_EQ(file->Seek64(static_cast<int64_t>(start), SEEK_SET), 0);
      ASSERT_EQ(file->Read(&backwards[start], static_cast<uint32_t>(end - start)), end - start);
      end = start;
    }
    EXPECT_EQ(backwards, content);
    EXPECT_EQ(file->Seek64(0, SEEK_END), 0);
    char byte;
    EXPECT_EQ(file->Read(&byte, 1), 0u);
    EXPECT_EQ(file->AtEnd(), 1);
    EXPECT_EQ(file->Write("x", 1), 0u) << "an archive is read-only";
  }
  // No mode but reading opens anything.
  const std::string first = expected.rbegin()->first;
  EXPECT_EQ(opened.fs->CreateFile(first.c_str(), 1), nullptr);
  EXPECT_EQ(LastError(), ErrorCode::kReadOnlyFileSystem);
}

// An entry outlives its file system: it holds the archive's bytes.
TEST_P(SampleArchive, AnOpenEntryOutlivesItsFileSystem) {
  const StoredFormat& format = GetParam();
  const StoredMembers members = test::SampleMembers(format);
  Opened opened = Open(format.name, format.make(members));
  ASSERT_NE(opened.fs, nullptr);
  const test::StoredMember& last = members.back();
  FilePtr file(opened.fs->CreateFile(last.name.c_str(), 0));
  ASSERT_NE(file, nullptr);
  opened.fs.reset();
  std::string content(last.data.size() + 1, '\0');
  EXPECT_EQ(file->Read(&content[0], static_cast<uint32_t>(content.size())), last.data.size());
  content.pop_back();
  EXPECT_EQ(content, last.data);
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleArchive, ::testing::ValuesIn(test::kStoredFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// bytes with the 32-bit value at offset replaced.
std::string With32(std::string bytes, size_t offset, uint32_t value) {
  std::string field;
  test::Put32(field, value);
  bytes.replace(offset, 4, field);
  return bytes;
}

struct DamageCase {
  const char* format;
  const char* what;
  std::string bytes;
  ArchiveStatus status;  // kOk: it mounts
};

std::vector<DamageCase> DamageCases() {
  const StoredMembers two = {{"A.TXT", "alpha"}, {"B.TXT", "bravo!"}};
  const std::string pak = test::MakePak(two);
  const std::string wad = test::MakeWad(two);
  const std::string grp = test::MakeGrp(two);
  const std::string hog = test::MakeHog(two);
  const std::string mvl = test::MakeMvl(two);
  const std::string slb = test::MakeSlb(two);
  const std::string vdf = test::MakeVdf(two);
  const uint32_t kHuge = 0xFFFFFFF0u;  // a count no small file can hold
  std::string vdfLoop = With32(vdf, test::kVdfHeaderBytes + 72, 0x80000000u);  // a directory...
  vdfLoop = With32(vdfLoop, test::kVdfHeaderBytes + 64, 0);  // ...whose records start at the top
  return {
      {"pak", "signature only", "PACK", ArchiveStatus::kNotArchive},
      {"pak", "another signature", "PAKK" + pak.substr(4), ArchiveStatus::kNotArchive},
      {"pak", "table past the end", With32(pak, 4, static_cast<uint32_t>(pak.size() - 64)),
       ArchiveStatus::kCorrupt},
      {"pak", "table of a huge length", With32(pak, 8, kHuge & ~63u), ArchiveStatus::kCorrupt},
      {"pak", "table not of whole records", With32(pak, 8, 65), ArchiveStatus::kCorrupt},
      {"pak", "empty table", With32(pak, 8, 0), ArchiveStatus::kOk},
      {"wad", "no header", "PWA", ArchiveStatus::kNotArchive},
      {"wad", "lower-case signature", "pwad" + wad.substr(4), ArchiveStatus::kNotArchive},
      {"wad", "huge count", With32(wad, 4, kHuge), ArchiveStatus::kCorrupt},
      {"wad", "table past the end", With32(wad, 8, static_cast<uint32_t>(wad.size())),
       ArchiveStatus::kCorrupt},
      {"wad", "no lumps", With32(wad, 4, 0), ArchiveStatus::kOk},
      {"grp", "cut signature", "KenSilverma", ArchiveStatus::kNotArchive},
      {"grp", "huge count", With32(grp, 12, kHuge), ArchiveStatus::kCorrupt},
      {"grp", "cut in the table", grp.substr(0, 40), ArchiveStatus::kCorrupt},
      {"hog", "signature only", "DHF", ArchiveStatus::kOk},
      {"hog", "cut in a record", hog.substr(0, 3 + 10), ArchiveStatus::kCorrupt},
      {"hog", "size past the end", With32(hog, 3 + 13, kHuge), ArchiveStatus::kOk},
      {"mvl", "huge count", With32(mvl, 4, kHuge), ArchiveStatus::kCorrupt},
      {"mvl", "no files", With32(mvl, 4, 0), ArchiveStatus::kOk},
      {"slb", "version not 0", With32(slb, 0, 1), ArchiveStatus::kNotArchive},
      {"slb", "table past the end", With32(slb, 8, static_cast<uint32_t>(slb.size())),
       ArchiveStatus::kNotArchive},
      {"slb", "huge count", With32(slb, 4, kHuge), ArchiveStatus::kCorrupt},
      {"slb", "a later record without its '\\'",
       slb.substr(0, slb.size() - 72) + "x" + slb.substr(slb.size() - 71), ArchiveStatus::kCorrupt},
      {"vdf", "another signature", std::string(vdf).replace(256, 4, "XXXX"),
       ArchiveStatus::kNotArchive},
      {"vdf", "another version", With32(vdf, 292, 0x40), ArchiveStatus::kNotSupported},
      {"vdf", "huge count", With32(vdf, 272, kHuge), ArchiveStatus::kCorrupt},
      {"vdf", "catalogue past the end", With32(vdf, 288, static_cast<uint32_t>(vdf.size())),
       ArchiveStatus::kCorrupt},
      {"vdf", "a directory that holds the top", vdfLoop, ArchiveStatus::kCorrupt},
      {"vdf", "no record flagged the last",
       With32(With32(vdf, test::kVdfHeaderBytes + 72, 0), test::kVdfHeaderBytes + 80 + 72, 0),
       ArchiveStatus::kCorrupt},
  };
}

TEST(StoredArchiveDamage, EachMountsOrFailsWithTheReasonOfItsDamage) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(std::string(c.format) + ": " + c.what);
    const Opened opened = Open(c.format, c.bytes);
    EXPECT_EQ(opened.status, c.status);
    EXPECT_EQ(opened.fs != nullptr, c.status == ArchiveStatus::kOk);
    if (c.status != ArchiveStatus::kOk) {
      EXPECT_EQ(opened.error, ErrorCodeOf(c.status));
    }
    if (opened.fs) test::Tree(*opened.fs, false);
  }
  // The reasons as the library gives them: damage reads as an I/O error, a
  // file of no format as not a directory.
  EXPECT_EQ(ErrorCodeOf(ArchiveStatus::kCorrupt), ErrorCode::kIo);
  EXPECT_EQ(ErrorCodeOf(ArchiveStatus::kNotArchive), ErrorCode::kNotADirectory);
}

// A file whose data lie outside the archive is listed with the size the table
// gives; opening it fails as damaged data does. The rest reads.
TEST(StoredArchiveDamage, AFileOutsideTheArchiveIsListedAndFailsToOpen) {
  const StoredMembers two = {{"A.TXT", "alpha"}, {"B.TXT", "bravo!"}};
  struct Case {
    const char* format;
    std::string bytes;
  };
  const std::string pak = test::MakePak(two);
  const std::string wad = test::MakeWad(two);
  const std::string slb = test::MakeSlb(two);
  const std::string grp = test::MakeGrp(two);
  const std::string vdf = test::MakeVdf(two);
  const std::vector<Case> cases = {
      {"pak", With32(pak, pak.size() - 128 + 56, 0x7FFFFFF0u)},       // A's offset
      {"wad", With32(wad, wad.size() - 32 + 4, 0x7FFFFFF0u)},         // A's size
      {"slb", With32(slb, slb.size() - 144 + 64, 0x7FFFFFF0u)},       // A's offset
      {"grp", With32(grp, 16 + 12, 0x7FFFFFF0u)},                     // A's size: B is after it
      {"vdf", With32(vdf, test::kVdfHeaderBytes + 64, 0x7FFFFFF0u)},  // A's offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Opened opened = Open(c.format, c.bytes);
    ASSERT_NE(opened.fs, nullptr);
    FileInfo info;
    ASSERT_TRUE(opened.fs->Stat("A.TXT", &info));
    EXPECT_EQ(info.type, FileType::kFile);
    EXPECT_EQ(opened.fs->CreateFile("A.TXT", 0), nullptr);
    EXPECT_EQ(LastError(), ErrorCode::kIo);
    FilePtr b(opened.fs->CreateFile("B.TXT", 0));
    if (std::string(c.format) == "grp") {
      EXPECT_EQ(b, nullptr) << "B's data follow A's, outside the archive too";
    } else {
      ASSERT_NE(b, nullptr);
      char text[8] = {};
      EXPECT_EQ(b->Read(text, sizeof text), 6u);
      EXPECT_STREQ(text, "bravo!");
    }
  }
}

// Names are checked as every archive's are: none leaves the archive or names
// a drive, and "\" is a separator as '/' is. A refused name is listed
// nowhere; the rest of the archive reads.
TEST(StoredArchiveNames, ANameThatWouldLeaveTheArchiveIsNotListed) {
  const StoredMembers members = {{"../up.txt", "out"},   {"/abs.txt", "out"}, {"C:drive", "out"},
                                 {"a/../../b", "out"},   {"ok.txt", "in"},    {"d\\e.txt", "in"},
                                 {"nul\x01.txt", "odd"}, {"", "no name"}};
  for (const char* format : {"pak", "slb", "vdf"}) {
    SCOPED_TRACE(format);
    StoredMembers fitting;
    for (const test::StoredMember& m : members) {
      // VDF names are parts of its tree: one with '/' makes directories.
      if (std::string(format) == "vdf" && m.name.find('/') != std::string::npos) continue;
      fitting.push_back(m);
    }
    Opened opened = Open(format, Format(format).make(fitting));
    ASSERT_NE(opened.fs, nullptr);
    const std::map<std::string, std::string> expected = {
        {"ok.txt", "in"}, {"nul\x01.txt", "odd"}, {"d/", ""}, {"d/e.txt", "in"}};
    EXPECT_EQ(test::Tree(*opened.fs), expected);
  }
}

// Names in the older formats are DOS names: a GRP name ends at its first
// space (the padding), a byte that is not UTF-8 is CP437, and a field filled
// to its last byte has no NUL and is a name as long as the field.
TEST(StoredArchiveNames, FieldsAreReadAsTheFormatsPadThem) {
  std::string grp = test::MakeGrp({{"FULLNAME.DAT", "twelve"}, {"PAD", "padded"}});
  Opened opened = Open("grp", grp);
  ASSERT_NE(opened.fs, nullptr);
  EXPECT_EQ(test::Tree(*opened.fs),
            (std::map<std::string, std::string>{{"FULLNAME.DAT", "twelve"}, {"PAD", "padded"}}));
  opened = Open("wad", test::MakeWad({{"LINEDEFS", "eight"}, {"\x84", "cp437"}}));
  ASSERT_NE(opened.fs, nullptr);
  EXPECT_EQ(test::Tree(*opened.fs),
            (std::map<std::string, std::string>{{"LINEDEFS", "eight"}, {"\xc3\xa4", "cp437"}}));
}

// A WAD's maps: each marker is an empty file, and of the lumps the maps share
// by name the last in the table is the one listed (as PhysicsFS has it).
TEST(StoredArchiveNames, AWadsMapMarkersAreEmptyFilesAndItsLastLumpOfANameWins) {
  Opened opened = Open("wad", test::MakeWad({{"E1M1", ""},
                                             {"THINGS", "one"},
                                             {"E1M2", ""},
                                             {"THINGS", "two"},
                                             {"MAP01", ""},
                                             {"THINGS", "three"}},
                                            true));
  ASSERT_NE(opened.fs, nullptr);
  EXPECT_EQ(test::Tree(*opened.fs),
            (std::map<std::string, std::string>{
                {"E1M1", ""}, {"E1M2", ""}, {"MAP01", ""}, {"THINGS", "three"}}));
}

// A VDF's tree: directories nest as the catalogue says, an entry's time is
// the archive's, read as UTC.
TEST(StoredArchiveNames, AVdfIsATreeWithTheArchivesTime) {
  // 2015-01-11 12:00:00: date (35 << 9 | 1 << 5 | 11), time (12 << 11).
  const uint32_t timestamp = ((35u << 9 | 1u << 5 | 11u) << 16) | (12u << 11);
  Opened opened = Open(
      "vdf", test::MakeVdf(
                 {{"_WORK/DATA/SCRIPTS/A.D", "a"}, {"_WORK/DATA/B.TEX", "bb"}, {"TOP.TXT", "top"}},
                 timestamp));
  ASSERT_NE(opened.fs, nullptr);
  EXPECT_EQ(test::Tree(*opened.fs),
            (std::map<std::string, std::string>{{"_WORK/", ""},
                                                {"_WORK/DATA/", ""},
                                                {"_WORK/DATA/SCRIPTS/", ""},
                                                {"_WORK/DATA/SCRIPTS/A.D", "a"},
                                                {"_WORK/DATA/B.TEX", "bb"},
                                                {"TOP.TXT", "top"}}));
  FileInfo info;
  ASSERT_TRUE(opened.fs->Stat("_WORK/DATA/B.TEX", &info));
  EXPECT_EQ(info.modified, 1420977600);
}

// The table's size is checked before anything is sized by it: a count of
// four billion in a file of a few bytes allocates nothing, and a chain of
// HOG records as long as the file is walked once.
TEST(StoredArchiveDamage, WorkAndMemoryFollowTheFilesSize) {
  std::string hog = "DHF";
  for (int i = 0; i < 20000; ++i) {
    std::string record = "F" + std::to_string(i);
    record.resize(13, '\0');
    hog += record;
    test::Put32(hog, 0);
  }
  Opened opened = Open("hog", hog);
  ASSERT_NE(opened.fs, nullptr);
  EXPECT_EQ(test::Tree(*opened.fs, false).size(), 20000u);
  // Deep VDF directories: at most 64 levels are read.
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "D/";
  EXPECT_EQ(Open("vdf", test::MakeVdf({{deep + "F", "deep"}})).status,
            ArchiveStatus::kNotSupported);
  std::string shallow;
  for (int i = 0; i < 60; ++i) shallow += "D/";
  EXPECT_EQ(Open("vdf", test::MakeVdf({{shallow + "F", "deep"}})).status, ArchiveStatus::kOk);
}

}  // namespace
}  // namespace veskfs
