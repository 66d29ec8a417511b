// The archive index: names as stored become names as listed, directories the
// paths imply, duplicates, lookups and ranges, and tables that are damaged.
#include "fs/zip/zip_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "fs/zip/zip_file_system.h"
#include "fs/zip_test_helpers.h"
#include "support/zip_writer.h"

namespace veskfs {
namespace {

using test::MakeZip;
using test::MountBytes;
using test::Put16;
using test::Put32;
using test::TempDir;
using test::ZipLayout;
using test::ZipMember;

// Checks how the table of an archive turns into a listing, by building archives in memory, often
// with one field bent, and mounting each from a temporary directory. Data takes one path:
// ZipMember records and an optional ZipLayout go through MakeZip to bytes, MountBytes turns these
// into a file system and a status, and the tests then look through Tree, Stat, lookups,
// enumerations or the ZipIndex itself. Most checks are tables of cases run in a loop, with
// SCOPED_TRACE naming the case that failed. The tests share no state, since each makes its own
// directory and mounts.
constexpr uint16_t kUnixTool = (3 << 8) | 30;

// Keeps the keys of the tree and drops the content, so a comparison tells which names are listed
// but not in what order.
std::set<std::string> Names(IFileSystem& fs) {
  std::set<std::string> names;
  for (const auto& [name, content] : test::Tree(fs, false)) names.insert(name);
  return names;
}

// The high byte of madeBy names the system of the tool that wrote the entry and decides how an
// unflagged name is decoded. The default 20 has high byte 0, MS-DOS; kUnixTool is 3 * 256 + 30 =
// 798, high byte 3, Unix. Flag 0x0800 marks the name as UTF-8 whatever the tool. The extra bytes
// go into the central header, the one the index is built from.
ZipMember Named(const std::string& name, uint16_t flags, uint16_t madeBy = 20,
                const std::string& extra = std::string()) {
  ZipMember member(name);
  member.flags = flags;
  member.madeBy = madeBy;
  member.centralExtra = extra;
  return member;
}

// Builds the Info-ZIP Unicode path extra field: id, length, version 1, the CRC-32 of the name as
// stored, then the UTF-8 name. The length counts what follows it, 1 + 4 bytes and the name, so a
// name of 9 bytes gives 14. The CRC ties the field to one stored name: if it belongs to another,
// the field is out of date and the stored name has to win.
std::string UnicodePathField(const std::string& utf8, uint32_t crcOfStored) {
  std::string field;
  Put16(field, 0x7075);
  Put16(field, static_cast<uint32_t>(5 + utf8.size()));
  field.push_back(1);
  Put32(field, crcOfStored);
  return field + utf8;
}

TEST(ZipIndexNames, StoredNamesBecomeListedNames) {
  // Several rows differ in one property only. The bytes C3 BC give one letter when flagged or
  // written by a Unix tool, but two box characters when read as CP437, and a flagged name that is
  // not valid UTF-8 falls back to CP437 as well. Refusals are judged after backslashes have become
  // slashes, and a drive is one letter and ':' at the very start, which is why "ab:c.txt" and
  // "1:x.txt" stay.
  const struct {
    const char* what;
    ZipMember entry;
    const char* listed;  // null: refused, listed nowhere
  } cases[] = {
      {"plain", {"a.txt"}, "a.txt"},
      {"backslashes", {"dir\\sub\\b.txt"}, "dir/sub/b.txt"},
      {"CP437 from an MS-DOS tool",
       {"\x81"
        "ber.txt"},
       u8"\u00fcber.txt"},
      {"CP437 box drawing", {"\xC9\xCD\xBB.txt"}, u8"\u2554\u2550\u2557.txt"},
      {"UTF-8 flag", Named("\xC3\xBC.txt", 0x0800), u8"\u00fc.txt"},
      {"UTF-8 from a Unix tool, no flag", Named("\xC3\xBC.txt", 0, kUnixTool), u8"\u00fc.txt"},
      {"the same bytes from an MS-DOS tool", {"\xC3\xBC.txt"}, u8"\u251c\u255d.txt"},
      {"flagged UTF-8 that is not", Named("\xFF.txt", 0x0800), u8"\u00a0.txt"},
      {"Unicode path field",
       Named("x.txt", 0, 20, UnicodePathField(u8"\u00fcn\u00ef.txt", test::Crc32("x.txt"))),
       u8"\u00fcn\u00ef.txt"},
      {"Unicode path field of another name",
       Named("x.txt", 0, 20, UnicodePathField(u8"\u00fcn\u00ef.txt", test::Crc32("y.txt"))),
       "x.txt"},
      {"parent part", {"../evil.txt"}, nullptr},
      {"parent part inside", {"a/../../evil.txt"}, nullptr},
      {"parent part, backslashes", {"..\\evil.txt"}, nullptr},
      {"absolute", {"/abs.txt"}, nullptr},
      {"absolute, backslash", {"\\abs.txt"}, nullptr},
      {"drive", {"C:/win.txt"}, nullptr},
      {"drive and a name", {"C:drive.txt"}, nullptr},
      {"lower-case drive and a name", {"a:b.txt"}, nullptr},
      {"drive and a name, backslash", {"z:dir\\x.txt"}, nullptr},
      {"a ':' later in the first part", {"ab:c.txt"}, "ab:c.txt"},
      {"a drive's form below the top", {"d/C:x.txt"}, "d/C:x.txt"},
      {"a digit and ':'", {"1:x.txt"}, "1:x.txt"},
      {"empty part", {"a//b.txt"}, nullptr},
      {"dot part", {"./a.txt"}, nullptr},
      {"NUL byte", {std::string("a\0b.txt", 7)}, nullptr},
      {"empty", {""}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    // A good neighbour in every archive: a refused name must leave the mount working and the other
    // entries listed.
    ZipMember keep{"keep.txt", "k"};
    ZipStatus status;
    test::FileSystemPtr fs = MountBytes(tmp, MakeZip({c.entry, keep}), &status);
    ASSERT_EQ(status, ZipStatus::kOk);
    ASSERT_NE(fs, nullptr);
    std::set<std::string> expected{"keep.txt"};
    if (c.listed != nullptr) {
      // For "dir/sub/b.txt" the set gains the name itself, then "dir/" and "dir/sub/", the pieces
      // up to and including each slash. Directories are listed with a trailing slash.
      const std::string listed(c.listed);
      expected.insert(listed);
      // The parts above a nested name are listed too.
      for (size_t slash = listed.find('/'); slash != std::string::npos;
           slash = listed.find('/', slash + 1))
        expected.insert(listed.substr(0, slash + 1));
    }
    EXPECT_EQ(Names(*fs), expected);
    if (c.listed == nullptr) {  // nor found by its stored name
      // The start value is neither answer, so reading 0 afterwards proves that the call wrote it.
      uint8_t exists = 9;
      // c_str() ends at the first NUL, so the row with a NUL byte asks for "a", which must not
      // exist either. The empty name asks for the root, which is a directory and therefore no
      // file.
      ASSERT_TRUE(fs->IsFileExist(c.entry.name.c_str(), &exists));
      EXPECT_EQ(exists, 0);
      EXPECT_EQ(test::FilePtr(fs->CreateFile(c.entry.name.c_str(), 0)), nullptr);
    }
  }
}

// "a/b/" comes after "a/b/c.txt" has already implied it, so the explicit entry has to merge with
// the implied one. "g/h/i/j.txt" alone brings in three directories.
TEST(ZipIndexTree, DirectoriesThatPathsImplyAreListedOnce) {
  TempDir tmp;
  ZipStatus status;
  test::FileSystemPtr fs = MountBytes(tmp,
                                      MakeZip({{"a/b/c.txt", "c"},
                                               {"a/d.txt", "d"},
                                               {"e/", ""},
                                               {"a/b/", ""},
                                               {"f.txt", "f"},
                                               {"g/h/i/j.txt", "j"}}),
                                      &status);
  ASSERT_NE(fs, nullptr);
  const std::map<std::string, std::string> expected{
      {"a/", ""},     {"a/b/", ""}, {"a/b/c.txt", "c"}, {"a/d.txt", "d"}, {"e/", ""},
      {"f.txt", "f"}, {"g/", ""},   {"g/h/", ""},       {"g/h/i/", ""},   {"g/h/i/j.txt", "j"},
  };
  EXPECT_EQ(test::Tree(*fs), expected);

  // Lookups work on a normalised path: "a/./b/../d.txt" becomes "a/d.txt", and a trailing slash is
  // ignored even after a file. "../a" climbs above the root and matches nothing, letter case
  // counts, and a file cannot serve as a directory on the way to another name.
  const struct {
    const char* path;
    uint8_t file;
    uint8_t directory;
  } lookups[] = {
      {"", 0, 1},
      {"a", 0, 1},
      {"a/", 0, 1},
      {"a/b", 0, 1},
      {"a/b/c.txt", 1, 0},
      {"a/b/c.txt/", 1, 0},
      {"a/b/c", 0, 0},
      {"a/./b/../d.txt", 1, 0},
      {"g/h/i", 0, 1},
      {"../a", 0, 0},
      {"A/d.txt", 0, 0},
      {"e", 0, 1},
      {"a/b/c.txt/x", 0, 0},
  };
  for (const auto& c : lookups) {
    SCOPED_TRACE(c.path);
    // Both start at 9 so that an answer left unwritten fails the comparison with 0 or 1.
    uint8_t file = 9, directory = 9;
    ASSERT_TRUE(fs->IsFileExist(c.path, &file));
    ASSERT_TRUE(fs->IsDirectoryExist(c.path, &directory));
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(directory, c.directory);
  }
  uint8_t untouched = 7;
  EXPECT_FALSE(fs->IsFileExist("a", nullptr));
  EXPECT_EQ(untouched, 7);
}

// For "x.txt" the later entry replaces the earlier one. For "d" order does not decide: the file
// comes first, but "d/y.txt" needs a directory there, so the file gives way. Four entries end as
// three listed names.
TEST(ZipIndexTree, OfTwoEntriesWithOneNameTheDirectoryOrTheLaterFileStays) {
  TempDir tmp;
  ZipStatus status;
  test::FileSystemPtr fs = MountBytes(
      tmp, MakeZip({{"x.txt", "old"}, {"x.txt", "new"}, {"d", "a file"}, {"d/y.txt", "y"}}),
      &status);
  ASSERT_NE(fs, nullptr);
  const std::map<std::string, std::string> expected{{"x.txt", "new"}, {"d/", ""}, {"d/y.txt", "y"}};
  EXPECT_EQ(test::Tree(*fs), expected);
}

// The path of an enumeration reads as in a directory of the OS: a directory up
// to its last '/', then the start of the names wanted.
TEST(ZipIndexTree, EnumerationPathSelectsWhatIsWalked) {
  TempDir tmp;
  ZipStatus status;
  test::FileSystemPtr fs = MountBytes(
      tmp, MakeZip({{"a.txt", "a"}, {"docs/x.txt", "x"}, {"docs/img/", ""}, {"docs-old.txt", "o"}}),
      &status);
  ASSERT_NE(fs, nullptr);
  // A full name is the path as given with the entry's name added. "docs" has no slash, so it walks
  // the root for names starting with "docs" and yields "docsdocs/". An empty directory gives an
  // enumeration with nothing in it, while a missing directory or the path of a file gives none at
  // all.
  const struct {
    const char* path;
    bool made;
    // The order compares names without the slash that marks a directory: "docs" is a prefix of
    // "docs-old.txt" and comes first, although '-' sorts before '/' as a byte.
    std::vector<std::string> fullNames;  // in the order walked
  } cases[] = {
      {"", true, {"a.txt", "docs/", "docs-old.txt"}},
      {"docs/", true, {"docs/img/", "docs/x.txt"}},
      {"docs", true, {"docsdocs/", "docsdocs-old.txt"}},
      {"docs/img/", true, {}},
      {"missing/", false, {}},
      {"a.txt", false, {}},
      {"docs/x.txt/", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    test::EnumPtr e(fs->CreateEnum(c.path));
    ASSERT_EQ(e != nullptr, c.made);
    if (!e) continue;
    for (int pass = 0; pass < 2; ++pass) {  // Reset walks it again
      std::vector<std::string> names;
      while (e->MoveNext()) {
        char* full = nullptr;
        ASSERT_TRUE(e->GetFullName(&full));
        names.push_back(test::TakeName(full));
      }
      EXPECT_EQ(names, c.fullNames);
      EXPECT_FALSE(e->MoveNext()) << "a finished walk stays finished";
      char* name = nullptr;
      // Clears the error left by earlier calls, so the code read next can only come from GetName.
      ClearError();
      EXPECT_FALSE(e->GetName(&name));
      EXPECT_EQ(LastError(), ErrorCode::kNotFound) << "no entry to name";
      // A null pointer is reported as a bad argument even though there is no current entry either,
      // so the argument check has to come before the position check.
      EXPECT_FALSE(e->GetFullName(nullptr));
      EXPECT_EQ(LastError(), ErrorCode::kBadArgument);
      EXPECT_FALSE(e->IsDirectory());
      e->Reset();
    }
  }
}

TEST(ZipIndexTree, StatAndEnumerationTellTypeSizeTimeAndReadOnly) {
  TempDir tmp;
  ZipMember dated("d/dated.txt", "twelve bytes", true);
  // 2024-02-29 13:45:30: date (44 << 9 | 2 << 5 | 29), time (13 << 11 | 45 << 5 | 15).
  dated.dosTime = (13u << 11 | 45u << 5 | 15u) | (44u << 9 | 2u << 5 | 29u) << 16;
  std::string stamp;  // an extended timestamp field: the modification time
  Put16(stamp, 0x5455);
  // Five bytes follow: a flag byte, whose bit 0 says that a modification time is present, and that
  // time as 32-bit Unix seconds. The entry must report this value rather than its MS-DOS time.
  Put16(stamp, 5);
  stamp.push_back(1);
  Put32(stamp, 1234567890);
  ZipMember stamped("stamped.txt", "x");
  stamped.centralExtra = stamp;
  // The last MS-DOS dates, past 2^32 seconds: 2107-12-31 23:59:58 and
  // 2106-02-08 00:00:00.
  ZipMember last("last.txt", "x");
  // Years count from 1980 and seconds in steps of two, so 127 is 2107 and 29 is 58 seconds. The
  // date sits in the high 16 bits, the time in the low ones.
  last.dosTime = (23u << 11 | 59u << 5 | 29u) | (127u << 9 | 12u << 5 | 31u) << 16;
  ZipMember past32("past32.txt", "x");
  past32.dosTime = (126u << 9 | 2u << 5 | 8u) << 16;
  ZipStatus status;
  test::FileSystemPtr fs = MountBytes(tmp, MakeZip({dated, stamped, last, past32}), &status);
  ASSERT_NE(fs, nullptr);
  // MS-DOS times carry no zone and are expected as UTC: 2024-02-29 13:45:30 is 1709214330. The
  // value for past32.txt is 63104 above 2^32, so a result cut to 32 bits would show up as a time
  // in 1970. Directories, the root included, report size and time 0.
  const struct {
    const char* path;
    FileType type;
    int64_t size;
    int64_t modified;
  } cases[] = {
      {"d/dated.txt", FileType::kFile, 12, 1709214330},
      {"stamped.txt", FileType::kFile, 1, 1234567890},
      {"last.txt", FileType::kFile, 1, int64_t{4354819198}},
      {"past32.txt", FileType::kFile, 1, int64_t{4295030400}},
      {"d", FileType::kDirectory, 0, 0},
      {"", FileType::kDirectory, 0, 0},
      {"missing", FileType::kMissing, 0, 0},
      {"d/dated.txt/x", FileType::kMissing, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileInfo info;
    // A stale value in the caller's struct: Stat has to overwrite it, also for a missing path.
    info.size = -5;
    // A missing path is an answer, not a failure: Stat returns true and says so in the type.
    ASSERT_TRUE(fs->Stat(c.path, &info));
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.size, c.size);
    EXPECT_EQ(info.modified, c.modified);
    EXPECT_EQ(info.flags, c.type == FileType::kMissing ? 0 : kInfoReadOnly);
  }
  EXPECT_FALSE(fs->Stat("d", nullptr));
  test::EnumPtr e(fs->CreateEnum("d/"));
  ASSERT_NE(e, nullptr);
  FileInfo info;
  EXPECT_FALSE(e->GetInfo(&info)) << "before the first entry";
  ASSERT_TRUE(e->MoveNext());
  ASSERT_TRUE(e->GetInfo(&info));
  EXPECT_EQ(info.type, FileType::kFile);
  EXPECT_EQ(info.size, 12);
  EXPECT_EQ(info.modified, 1709214330);
  EXPECT_FALSE(e->MoveNext());
  EXPECT_FALSE(e->GetInfo(&info)) << "after the last";
}

// A table that cannot be read fails the mount with a reason; it never
// crashes or reads out of bounds.
TEST(ZipIndexDamage, DamagedTablesFailToMountWithAReason) {
  const std::string good = MakeZip({{"a.txt", "alpha"}, {"dir/b.txt", "beta", true}});
  // An end record without a comment is 22 bytes long, and this archive has none, so the record
  // starts exactly here. The offsets added to end below count from its signature, those added to
  // central from the first central header.
  const size_t end = good.size() - 22;  // the end record
  const size_t central = good.find("PK\x01\x02");
  // Zip fields are little-endian, low byte first. set32 builds on this with the low half at the
  // lower address.
  const auto set16 = [](std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  };
  const auto set32 = [&](std::string& s, size_t at, uint32_t v) {
    set16(s, at, v & 0xFFFF);
    set16(s, at + 2, v >> 16);
  };
  const struct {
    const char* what;
    std::function<std::string()> make;
    ZipStatus status;
  } cases[] = {
      {"an empty file", [] { return std::string(); }, ZipStatus::kNotArchive},
      {"text", [] { return std::string(100, 'x'); }, ZipStatus::kNotArchive},
      {"no end record", [&] { return good.substr(0, end); }, ZipStatus::kNotArchive},
      {"a count too large",
       [&] {
         auto s = good;
         // Offset 10 holds the total number of entries. The table has 2, so 3 makes the reader
         // look for a header that is not there, and the 1 of the next case leaves a header over.
         set16(s, end + 10, 3);
         return s;
       },
       ZipStatus::kCorrupt},
      {"a count too small",
       [&] {
         auto s = good;
         set16(s, end + 10, 1);
         return s;
       },
       ZipStatus::kCorrupt},
      {"a count beyond the table",
       [&] {
         auto s = good;
         // One less than 0xFFFF, which would mean that the real count is in a ZIP64 record; this
         // value has to be taken as a plain count.
         set16(s, end + 10, 0xFFFE);
         return s;
       },
       ZipStatus::kCorrupt},
      {"a table larger than the file",
       [&] {
         auto s = good;
         set32(s, end + 12, 0x7FFFFFFF);
         return s;
       },
       ZipStatus::kCorrupt},
      {"a table offset past its end",
       [&] {
         auto s = good;
         // Offset 16 holds where the table starts. One byte past the start of the end record is
         // beyond anywhere a table could lie.
         set32(s, end + 16, static_cast<uint32_t>(end + 1));
         return s;
       },
       ZipStatus::kCorrupt},
      {"a damaged central signature",
       [&] {
         auto s = good;
         s[central + 1] = 'X';
         return s;
       },
       ZipStatus::kCorrupt},
      {"a name running past the table",
       [&] {
         auto s = good;
         set16(s, central + 28, 0xFFFF);
         return s;
       },
       ZipStatus::kCorrupt},
      {"a ZIP64 size with no ZIP64 field",
       [&] {
         auto s = good;
         // All ones in the 32-bit size field means that the real size is in a ZIP64 extra field.
         // This header has no such field, so the size is unknown.
         set32(s, central + 24, 0xFFFFFFFF);
         return s;
       },
       ZipStatus::kCorrupt},
      {"a split archive",
       [&] {
         auto s = good;
         // Offset 4 is the number of this disk. Anything but 0 says the archive is split, which is
         // a valid form that is not supported, hence a status other than kCorrupt.
         set16(s, end + 4, 1);
         return s;
       },
       ZipStatus::kNotSupported},
      {"an entry on another disk",
       [&] {
         auto s = good;
         set16(s, central + 34, 2);
         return s;
       },
       ZipStatus::kNotSupported},
      {"a ZIP64 locator with no record",
       [&] {
         // The locator belongs between the table and the end record, so the archive is cut there
         // and joined again around it. It points to offset 3, inside the first local header, where
         // no ZIP64 end record begins.
         std::string s = good.substr(0, end);
         test::Put32(s, 0x07064b50);
         test::Put32(s, 0);
         test::Put64(s, 3);
         test::Put32(s, 1);
         return s + good.substr(end);
       },
       ZipStatus::kCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    // Starting from kOk means that a failed mount must set the reason itself.
    ZipStatus status = ZipStatus::kOk;
    EXPECT_EQ(MountBytes(tmp, c.make(), &status), nullptr);
    EXPECT_EQ(status, c.status);
  }
  TempDir tmp;
  ZipStatus status = ZipStatus::kOk;
  EXPECT_EQ(OpenZipBackend((tmp / "missing.zip").c_str(), &status), nullptr);
  EXPECT_EQ(status, ZipStatus::kNotFound);
  EXPECT_EQ(OpenZipBackend(tmp.path().c_str(), &status), nullptr) << "a directory";
  EXPECT_EQ(status, ZipStatus::kNotFound);
  EXPECT_EQ(OpenZipBackend(nullptr, &status), nullptr);
}

// The lengths run from 0 to one byte short of the whole. Even the longest is refused: the end
// record announces a comment of 9 bytes and only 8 are left.
TEST(ZipIndexDamage, EveryTruncationFailsOrMountsWithoutCrashing) {
  const std::string good =
      MakeZip({{"a.txt", "alpha"}, {"dir/b.txt", "beta beta beta", true}}, {"", "a comment"});
  TempDir tmp;
  for (size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    ZipStatus status;
    test::FileSystemPtr fs = MountBytes(tmp, good.substr(0, length), &status);
    // The end record is found only whole, its comment included.
    EXPECT_EQ(fs, nullptr);
    EXPECT_NE(status, ZipStatus::kOk);
  }
}

TEST(ZipIndexLayout, BytesInFrontAndACommentStillMount) {
  // The layout's members are the bytes in front, the comment and whether ZIP64 end records are
  // written. The first comment holds an end record's signature, which a search from the back meets
  // before the real one and has to pass over.
  const struct {
    const char* what;
    ZipLayout layout;
  } cases[] = {
      {"a comment", {"", "the comment, with PK\x05\x06 inside"}},
      {"a self-extractor's program in front", {std::string(1000, 'M'), ""}},
      {"ZIP64 end records", {"", "", true}},
      {"ZIP64 end records and bytes in front", {"MZ program", "", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    ZipStatus status;
    test::FileSystemPtr fs = MountBytes(
        tmp, MakeZip({{"a.txt", "alpha"}, {"b/c.txt", "gamma gamma", true}}, c.layout), &status);
    ASSERT_NE(fs, nullptr) << static_cast<int>(status);
    const std::map<std::string, std::string> expected{
        {"a.txt", "alpha"}, {"b/", ""}, {"b/c.txt", "gamma gamma"}};
    EXPECT_EQ(test::Tree(*fs), expected);
  }
}

// More entries than 16 bits count: with ZIP64 end records the count is exact;
// without, some writers let it wrap, and the table itself is then believed.
TEST(ZipIndexLayout, MoreThan65535Entries) {
  std::vector<ZipMember> entries;
  // Above 65535, so the 16-bit count wraps to 70000 - 65536 = 4464. A count that is off by a whole
  // 65536 is accepted, unlike the one off by a single entry among the damaged tables.
  constexpr int kEntries = 70000;
  for (int i = 0; i < kEntries; ++i)
    entries.emplace_back("d" + std::to_string(i % 7) + "/" + std::to_string(i), "");
  for (const bool zip64 : {true, false}) {
    SCOPED_TRACE(zip64 ? "ZIP64 end records" : "a count that wrapped");
    TempDir tmp;
    ZipLayout layout;
    layout.zip64End = zip64;
    ZipStatus status;
    test::FileSystemPtr fs = MountBytes(tmp, MakeZip(entries, layout), &status);
    ASSERT_NE(fs, nullptr) << static_cast<int>(status);
    const ZipIndex& index = static_cast<ZipFileSystem&>(*fs).index();
    // The 70000 files and the 7 directories "d0" to "d6" that their names imply.
    EXPECT_EQ(index.size(), static_cast<size_t>(kEntries + 7));
    EXPECT_NE(index.Find("d5/69998"), nullptr);
    // Children gives a half-open range of positions in the index. The files are spread evenly over
    // the 7 directories, so "d0" holds 10000.
    const auto range = index.Children("d0", "");
    EXPECT_EQ(range.second - range.first, static_cast<size_t>(kEntries / 7));
  }
}

// Names of many parts ("eN/a/a/.../a", every part above the last a directory
// the name implies): building the index looks at each part once, under its
// directory, so its work grows with the bytes of the names, not with their
// square. Ten names of 64,000 bytes gave 2 * 10^10 bytes hashed or compared
// when every directory above a name was looked up by its whole path.
TEST(ZipIndexLayout, DeepNamesMountWithWorkInProportionToTheirBytes) {
  uint64_t work[2] = {};
  // The longer length still fits the 16-bit name length of a zip header, whose limit is 65535.
  const size_t lengths[2] = {6400, 64000};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(lengths[round]);
    std::vector<ZipMember> entries;
    size_t nameBytes = 0;
    size_t parts = 0;
    for (int i = 0; i < 10; ++i) {
      std::string name = "e" + std::to_string(i);
      while (name.size() + 2 <= lengths[round]) name += "/a";
      nameBytes += name.size();
      // The first part "eN" and each later "/a" take two bytes, so a name of 6400 bytes has 3200
      // parts: 3199 directories and the file at the end.
      parts = name.size() / 2;
      entries.emplace_back(name, "deep");
    }
    TempDir tmp;
    ZipStatus status;
    test::FileSystemPtr fs = MountBytes(tmp, MakeZip(entries), &status);
    ASSERT_NE(fs, nullptr) << static_cast<int>(status);
    const ZipIndex& index = static_cast<ZipFileSystem&>(*fs).index();
    // Each name starts with its own "eN", so no directory is shared between names and the parts
    // simply add up: 32000 entries in the first round, 320000 in the second.
    EXPECT_EQ(index.size(), 10 * parts) << "every part listed once";
    const std::string& deepest = entries.back().name;
    const ZipEntry* found = index.Find(deepest);
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->IsDirectory());
    const std::string above = deepest.substr(0, deepest.rfind('/'));
    ASSERT_NE(index.Find(above), nullptr);
    EXPECT_TRUE(index.Find(above)->IsDirectory());
    const auto range = index.Children(above, "");
    ASSERT_EQ(range.second - range.first, 1u);
    // Both ways in must reach the same element, not merely an equal one: the lookup by path and
    // the position from the range.
    EXPECT_EQ(&index[range.first], found);
    test::FilePtr file(fs->CreateFile(deepest.c_str(), 0));
    ASSERT_NE(file, nullptr);
    char buffer[8];
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 4u);
    // Work is a count kept by the index, not a time, so the limits below do not depend on the
    // speed of the machine.
    work[round] = index.BuildWork();
    EXPECT_LE(work[round], 16 * nameBytes) << "a few looks at each byte of a name";
    EXPECT_GE(work[round], nameBytes) << "every part is looked at";
  }
  // Work that grew with the square of the length would be about 100 times as much. The limit of 12
  // leaves some room above the expected 10.
  EXPECT_LT(work[1], 12 * work[0]) << "ten times the bytes, about ten times the work";
}

TEST(ZipIndexLayout, Zip64FieldsGiveSizesAndOffsets) {
  TempDir tmp;
  ZipMember big{"z.txt", "zip64 content", true};
  // Moves this entry's sizes into a ZIP64 field, while the third member of the layout below adds
  // the ZIP64 end records. "a.txt" keeps its plain fields, so both forms stand in one table.
  big.zip64 = true;
  ZipStatus status;
  test::FileSystemPtr fs =
      MountBytes(tmp, MakeZip({{"a.txt", "alpha"}, big}, {"", "", true}), &status);
  ASSERT_NE(fs, nullptr);
  const std::map<std::string, std::string> expected{{"a.txt", "alpha"}, {"z.txt", "zip64 content"}};
  // Comparing content and not just names shows that the offsets and sizes taken from the ZIP64
  // fields lead to the right data.
  EXPECT_EQ(test::Tree(*fs), expected);
}

}  // namespace
}  // namespace veskfs
