// Damaged 7z archives, made from a real one byte by byte: each is refused at
// mount with the error the library gives for damage (an I/O error), or for no
// archive at all (not a directory), or mounts and gives, for each file, its
// true bytes or a read that fails, never other bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fs/byte_source.h"
#include "fs/sevenzip/sevenzip_file_system.h"
#include "fs/zip_test_helpers.h"

namespace veskfs {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(test::U8(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string Fixture(const char* name) {
  return Slurp(std::string(VESKFS_SEVENZIP_FIXTURE_DIR) + "/" + name);
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
void PutLe32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
// The next header's place, and its CRC written again after a change to it.
size_t NextHeader(const std::string& bytes) {
  return 32 + Le32(bytes, 12);
}
void ResealNextHeader(std::string& bytes) {
  const size_t at = NextHeader(bytes);
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data() + at);
  PutLe32(bytes, 28, static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(bytes.size() - at))));
  const auto* start = reinterpret_cast<const Bytef*>(bytes.data() + 12);
  PutLe32(bytes, 8, static_cast<uint32_t>(crc32(0L, start, 20)));
}

test::FileSystemPtr Mount(const std::string& bytes, SevenZipStatus* status) {
  auto source = std::make_shared<MemorySource>(bytes.data(), bytes.size());
  return OpenSevenZipBackend(std::move(source), status);
}

struct MountCase {
  const char* name;
  std::string bytes;
  SevenZipStatus expected;
};

TEST(SevenZipDamageTest, DamagedHeadersAreRefusedAtMount) {
  const std::string good = Fixture("plain-header.7z");
  const std::string packed = Fixture("lzma2.7z");
  std::string startCrc = good;
  startCrc[8] ^= 1;
  std::string nextCrc = good;
  nextCrc[NextHeader(good) + 3] ^= 0x40;
  // A byte inside the packed header's stream, which ends where the header
  // that describes it starts (its last bytes may be slack of the coder's).
  std::string packedHeader = packed;
  packedHeader[NextHeader(packed) - 20] ^= 0x40;
  std::string pastEnd = good;
  PutLe32(pastEnd, 20, 0x7FFFFFFF);  // the next header's size
  ResealNextHeader(pastEnd);
  std::string version = good;
  version[6] = 1;
  std::string notHeader = good;  // the first property ID neither a header nor a packed one
  notHeader[NextHeader(good)] = 0x09;
  ResealNextHeader(notHeader);
  const std::vector<MountCase> cases = {
      {"a zip", "PK\x05\x06" + std::string(18, '\0'), SevenZipStatus::kNotArchive},
      {"too short for a signature", "7z", SevenZipStatus::kNotArchive},
      {"the signature alone", good.substr(0, 20), SevenZipStatus::kCorrupt},
      {"cut inside the header", good.substr(0, good.size() - 5), SevenZipStatus::kCorrupt},
      {"the start header's CRC", startCrc, SevenZipStatus::kCorrupt},
      {"the header's CRC", nextCrc, SevenZipStatus::kCorrupt},
      {"a packed header's data", packedHeader, SevenZipStatus::kCorrupt},
      {"a header past the end", pastEnd, SevenZipStatus::kCorrupt},
      {"a major version not known", version, SevenZipStatus::kNotSupported},
      {"no header", notHeader, SevenZipStatus::kCorrupt},
  };
  for (const MountCase& c : cases) {
    SCOPED_TRACE(c.name);
    SevenZipStatus status = SevenZipStatus::kOk;
    ClearError();
    EXPECT_EQ(Mount(c.bytes, &status), nullptr);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(LastError(), ErrorCodeOf(c.expected));
  }
  EXPECT_EQ(ErrorCodeOf(SevenZipStatus::kCorrupt), ErrorCode::kIo);
  EXPECT_EQ(ErrorCodeOf(SevenZipStatus::kNotArchive), ErrorCode::kNotADirectory);
}

// Every byte of the packed streams changed in turn (a stride of them): each
// file reads as it did or fails with an I/O error.
TEST(SevenZipDamageTest, DamagedDataNeverReadsAsOtherBytes) {
  for (const char* name : {"lzma2.7z", "nonsolid.7z", "copy.7z"}) {
    SCOPED_TRACE(name);
    const std::string good = Fixture(name);
    SevenZipStatus status;
    test::FileSystemPtr original = Mount(good, &status);
    ASSERT_NE(original, nullptr);
    const std::map<std::string, std::string> expected = test::Tree(*original);
    int failures = 0;
    for (size_t at = 32; at < NextHeader(good); at += (NextHeader(good) - 32) / 11 + 1) {
      std::string bytes = good;
      bytes[at] ^= 0x5A;
      test::FileSystemPtr damaged = Mount(bytes, &status);
      ASSERT_NE(damaged, nullptr) << at;
      for (const auto& [file, content] : expected) {
        if (file.back() == '/') continue;
        test::FilePtr reader(damaged->CreateFile(file.c_str(), 0));
        ASSERT_NE(reader, nullptr);
        std::string buffer(content.size(), '\0');
        ClearError();
        const uint32_t got = reader->Read(&buffer[0], static_cast<uint32_t>(buffer.size()));
        if (got == content.size() && !content.empty()) {
          EXPECT_TRUE(buffer == content) << file << " at " << at;
        } else if (!content.empty()) {
          EXPECT_EQ(got, 0u);
          EXPECT_EQ(LastError(), ErrorCode::kIo) << file << " at " << at;
          ++failures;
        }
      }
    }
    EXPECT_GT(failures, 0);
  }
}

// A header that claims a 4 GiB dictionary for files of a few MiB: the window
// is the output's size, and every file still reads.
TEST(SevenZipDamageTest, AClaimedDictionaryCostsOnlyTheOutput) {
  std::string bytes = Fixture("plain-header.7z");
  const std::string lzmaCoder("\x23\x03\x01\x01\x05",
                              5);  // flags, the LZMA ID, 5 bytes of properties
  const size_t coder = bytes.find(lzmaCoder, NextHeader(bytes));
  ASSERT_NE(coder, std::string::npos);
  PutLe32(bytes, coder + lzmaCoder.size() + 1, 0xFFFFFFFFu);
  ResealNextHeader(bytes);
  SevenZipStatus status;
  test::FileSystemPtr archive = Mount(bytes, &status);
  ASSERT_NE(archive, nullptr);
  const std::string untouched = Fixture("plain-header.7z");
  test::FileSystemPtr original = Mount(untouched, &status);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(test::Tree(*archive), test::Tree(*original));
}

}  // namespace
}  // namespace veskfs
