// Damaged and hostile images, each a real one with one field changed: a mount
// fails as an I/O error (as a damaged zip archive does), bytes of another
// format as not a directory; names that would reach outside the tree are left
// out; and the work of a mount stays within the image's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "fs/iso9660/iso_file_system.h"
#include "fs/iso_test_helpers.h"
#include "fs/zip_test_helpers.h"

namespace veskfs {
namespace {

constexpr size_t kPrimary = 16 * 2048;  // the primary volume's descriptor
constexpr size_t kRootInPrimary = kPrimary + 156;

// Where the directory of the record at `record` starts (its extent), in bytes.
size_t ExtentBytes(const std::string& image, size_t record) {
  return static_cast<size_t>(test::Get32At(image, record + 2)) * 2048;
}

struct DamageCase {
  const char* what;
  std::function<void(std::string&)> damage;
  ErrorCode expected;
};

TEST(IsoDamage, ADamagedImageIsAnIoErrorAndAnotherFormatIsNotADirectory) {
  const std::string plain = test::FixtureImage("plain.iso");
  ASSERT_GT(plain.size(), 64 * 1024u);
  const auto record = [&plain](const char* name) { return test::RecordAt(plain, name); };
  const size_t readme = record("readme.txt;1");
  const size_t data = record("data");
  const size_t deep = record("deep");
  const size_t emptydir = record("emptydir");
  const std::vector<DamageCase> cases = {
      {"bytes of another format", [](std::string& i) { i = std::string(70000, 'P'); },
       ErrorCode::kNotADirectory},
      {"shorter than its first descriptor", [](std::string& i) { i.resize(kPrimary + 100); },
       ErrorCode::kNotADirectory},
      {"cut after the descriptors", [](std::string& i) { i.resize(kPrimary + 3 * 2048); },
       ErrorCode::kIo},
      {"cut in the middle of a file", [](std::string& i) { i.resize(i.size() - 4096); },
       ErrorCode::kIo},
      {"a descriptor without its identifier", [](std::string& i) { i[kPrimary + 2048 + 1] = 'X'; },
       ErrorCode::kIo},
      {"no terminator before the end",
       [](std::string& i) {
         for (size_t at = kPrimary + 2048; at + 2048 <= i.size() && i[at + 1] == 'C'; at += 2048)
           i[at] = 3;  // a partition descriptor, passed over
       },
       ErrorCode::kIo},
      {"a block size the format has not", [](std::string& i) { i[kPrimary + 128] = 7; },
       ErrorCode::kIo},
      {"a root directory past the end",
       [](std::string& i) { test::PutBoth32(i, kRootInPrimary + 2, 0x00FFFFFF); }, ErrorCode::kIo},
      {"a file past the end", [&](std::string& i) { test::PutBoth32(i, readme + 2, 0x00FFFFFF); },
       ErrorCode::kIo},
      {"a file longer than the image",
       [&](std::string& i) { test::PutBoth32(i, readme + 10, 0x7FFFFFFF); }, ErrorCode::kIo},
      {"a directory longer than the image",
       [&](std::string& i) { test::PutBoth32(i, data + 10, 0x7FFFFFFF); }, ErrorCode::kIo},
      {"a directory that is its parent's parent",
       [&](std::string& i) { test::PutBoth32(i, deep + 2, test::Get32At(i, kRootInPrimary + 2)); },
       ErrorCode::kIo},
      {"a directory that is another one too",
       [&](std::string& i) { test::PutBoth32(i, emptydir + 2, test::Get32At(i, data + 2)); },
       ErrorCode::kIo},
      {"a record shorter than its fixed part", [&](std::string& i) { i[readme] = 20; },
       ErrorCode::kIo},
      {"a name longer than its record",
       [&](std::string& i) { i[readme + 32] = static_cast<char>(200); }, ErrorCode::kIo},
      {"a directory that ends inside a record",
       [&](std::string& i) {
         const size_t start = ExtentBytes(i, kRootInPrimary);
         size_t last = start;
         for (size_t at = start; i[at] != 0; at += static_cast<unsigned char>(i[at])) last = at;
         test::PutBoth32(i, kRootInPrimary + 10, static_cast<uint32_t>(last - start + 10));
       },
       ErrorCode::kIo},
      {"a file in parts without its last part",
       [&](std::string& i) { i[readme + 25] = static_cast<char>(0x80); }, ErrorCode::kIo},
      {"a directory flagged as a part",
       [&](std::string& i) { i[data + 25] = static_cast<char>(0x82); }, ErrorCode::kIo},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = plain;
    c.damage(image);
    ErrorCode code = ErrorCode::kNone;
    ClearError();
    EXPECT_EQ(test::MountImage(image, &code), nullptr);
    EXPECT_EQ(code, c.expected);
    EXPECT_EQ(LastError(), c.expected);
  }
}

// Rock Ridge names that would name another place in the tree (a '/', "..",
// a drive at the top) are left out; the rest of the image reads.
TEST(IsoDamage, NamesThatReachElsewhereAreLeftOut) {
  const std::string rockridge = test::FixtureImage("rockridge.iso");
  // Each new name as long as the old one, so that the entry keeps its length.
  const struct {
    const char* from;
    std::string to;
    char flags;  // of the NM entry: 2 names ".", 4 names ".."
  } cases[] = {
      {"readme.txt", "read/e.txt", 0},
      {"readme.txt", "C:adme.txt", 0},
      {"readme.txt", "readme\\txt", 0},
      {"NOEXT", "NOEXT", 4},
      {"NOEXT", "NOEXT", 2},
      {"NOEXT", std::string("N\0EXT", 5), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string image = rockridge;
    const std::string from = c.from;
    ASSERT_EQ(c.to.size(), from.size());
    // An NM entry: "NM", its length, version 1, its flags, the name.
    const std::string entry =
        std::string("NM") + static_cast<char>(5 + from.size()) + std::string("\x01\x00", 2) + from;
    const size_t at = image.find(entry);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(image.find(entry, at + 1), std::string::npos) << "one NM entry holds the name";
    image.replace(at + 5, from.size(), c.to);
    image[at + 4] = c.flags;
    ErrorCode code;
    test::FileSystemPtr iso = test::MountImage(image, &code);
    ASSERT_NE(iso, nullptr) << static_cast<int>(code);
    std::map<std::string, std::string> tree = test::Tree(*iso, false);
    EXPECT_EQ(tree.count(from), 0u);
    EXPECT_EQ(tree.count("data/raw.bin"), 1u);
    for (const auto& [name, content] : tree) {
      EXPECT_EQ(name.find(".."), std::string::npos) << name;
      EXPECT_EQ(name.find(':'), std::string::npos) << name;
    }
  }
}

// A mount reads each directory once and no more bytes of directories than
// the image has.
TEST(IsoDamage, AMountReadsNoMoreThanTheImage) {
  for (const char* name : {"plain.iso", "joliet.iso", "rockridge.iso", "xorriso.iso"}) {
    SCOPED_TRACE(name);
    const std::string image = test::FixtureImage(name);
    IsoIndex index;
    ASSERT_EQ(index.Build(test::ImageSource(image)), ErrorCode::kNone);
    EXPECT_GT(index.BuildWork(), 0u);
    EXPECT_LE(index.BuildWork(), image.size());
  }
}

// A tree is read to kMaxIsoDepth directories below the top and no deeper.
TEST(IsoDamage, ATreeDeeperThanTheBoundIsNotSupported) {
  ASSERT_EQ(kMaxIsoDepth, 128u);
  ErrorCode code;
  test::FileSystemPtr iso = test::MountImage(test::FixtureImage("deep128.iso"), &code);
  ASSERT_NE(iso, nullptr) << static_cast<int>(code);
  std::string path;
  for (int level = 0; level < 128; ++level) path += "d/";
  FileInfo info;
  ASSERT_TRUE(iso->Stat((path + "f.txt").c_str(), &info));
  EXPECT_EQ(info.type, FileType::kFile);
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(test::MountImage(test::FixtureImage("deep129.iso"), &code), nullptr);
  EXPECT_EQ(code, ErrorCode::kNotSupported);
}

}  // namespace
}  // namespace veskfs
