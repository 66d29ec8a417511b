// ZIP64: an archive past 4 GiB with an entry past 4 GiB, written as a sparse
// file (a stored entry of zeros and a short tail), read at its end through a
// seek, and an entry stored after it.
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fs/zip/zip_entry_reader.h"
#include "fs/zip/zip_file_system.h"
#include "fs/zip_test_helpers.h"
#include "support/zip_writer.h"

namespace veskfs {
namespace {

using test::Put16;
using test::Put32;
using test::Put64;

// Just past what a 32-bit size field can hold, so the true size must come from the ZIP64 fields:
// cut to its low 32 bits it would read as 4096.
constexpr uint64_t kBigSize = (uint64_t{1} << 32) + 4096;
const std::string kTail = "the end of it all";  // the last bytes of the big entry
const std::string kAfter = "stored past 4 GiB";

// CRC-32 of zeros, by combining the sums of powers of two (each piece short
// enough for the length type zlib takes on every OS).
uint32_t CrcOfZeros(uint64_t bytes) {
  // powers[k] is the CRC of 2^k zero bytes: powers[0] is summed directly, and each later one joins
  // two copies of the one before, so no gigabytes are hashed.
  uLong powers[31];
  const unsigned char zero = 0;
  powers[0] = crc32(0L, &zero, 1);
  for (int k = 1; k <= 30; ++k)
    powers[k] = crc32_combine(powers[k - 1], powers[k - 1], static_cast<z_off_t>(1L << (k - 1)));
  uLong crc = 0;
  // Whole GiB come off first, then the set bits of the rest. For 2^32 + 4079 zeros that is four
  // rounds here, then bits 11 to 5 and 3 to 0 below.
  for (; bytes >= (uint64_t{1} << 30); bytes -= uint64_t{1} << 30)
    crc = crc32_combine(crc, powers[30], static_cast<z_off_t>(1L << 30));
  for (int k = 29; k >= 0; --k)
    if ((bytes >> k) & 1) crc = crc32_combine(crc, powers[k], static_cast<z_off_t>(1L << k));
  return static_cast<uint32_t>(crc);
}

std::string Local(const std::string& name, uint32_t crc, uint64_t size) {
  std::string h;
  Put32(h, 0x04034b50);
  Put16(h, 45);
  Put16(h, 0);
  Put16(h, 0);
  Put32(h, 0);
  Put32(h, crc);
  // All ones in both 32-bit sizes sends the reader to the ZIP64 extra field after the name, even
  // for an entry as small as after.txt.
  Put32(h, 0xFFFFFFFFu);
  Put32(h, 0xFFFFFFFFu);
  Put16(h, static_cast<uint32_t>(name.size()));
  // The extra field's length: 4 bytes of ID and length, then two 8-byte sizes, which are equal
  // because the entry is stored.
  Put16(h, 20);
  h += name;
  Put16(h, 1);
  Put16(h, 16);
  Put64(h, size);
  Put64(h, size);
  return h;
}

std::string Central(const std::string& name, uint32_t crc, uint64_t size, uint64_t offset) {
  std::string h;
  Put32(h, 0x02014b50);
  Put16(h, 45);
  Put16(h, 45);
  Put16(h, 0);
  Put16(h, 0);
  Put32(h, 0);
  Put32(h, crc);
  Put32(h, 0xFFFFFFFFu);
  Put32(h, 0xFFFFFFFFu);
  Put16(h, static_cast<uint32_t>(name.size()));
  // Here 4 + 24 bytes: the central record's extra field also carries the local header's offset,
  // whose 32-bit field is all ones too.
  Put16(h, 28);
  Put16(h, 0);
  Put16(h, 0);
  Put16(h, 0);
  Put32(h, 0);
  Put32(h, 0xFFFFFFFFu);
  h += name;
  Put16(h, 1);
  Put16(h, 24);
  Put64(h, size);
  Put64(h, size);
  Put64(h, offset);
  return h;
}

// Writes the archive; false when the file system cannot hold it.
bool WriteSparseArchive(const std::string& path, uint32_t* bigCrc) {
  const uint32_t zerosCrc = CrcOfZeros(kBigSize - kTail.size());
  *bigCrc = static_cast<uint32_t>(
      crc32_combine(zerosCrc, test::Crc32(kTail), static_cast<z_off_t>(kTail.size())));
  std::ofstream out(test::U8(path), std::ios::binary);
  const std::string big = Local("zeros.bin", *bigCrc, kBigSize);
  out.write(big.data(), static_cast<std::streamsize>(big.size()));
  // Offsets count from the file's start: the data follow the 59-byte local header, so the tail
  // begins 17 bytes before 59 + kBigSize.
  const uint64_t tailAt = big.size() + kBigSize - kTail.size();
  // Seeking over the zeros leaves a gap that reads back as zeros, which is what the CRC above was
  // computed for.
  out.seekp(static_cast<std::streamoff>(tailAt));
  out.write(kTail.data(), static_cast<std::streamsize>(kTail.size()));
  const uint64_t afterAt = tailAt + kTail.size();
  const std::string after = Local("after.txt", test::Crc32(kAfter), kAfter.size()) + kAfter;
  const uint64_t centralAt = afterAt + after.size();
  const std::string central = Central("zeros.bin", *bigCrc, kBigSize, 0) +
                              Central("after.txt", test::Crc32(kAfter), kAfter.size(), afterAt);
  std::string end;
  Put32(end, 0x06064b50);
  // The ZIP64 end record's size leaves out its own first 12 bytes, the signature and this field:
  // 56 - 12 = 44.
  Put64(end, 44);
  Put16(end, 45);
  Put16(end, 45);
  Put32(end, 0);
  Put32(end, 0);
  Put64(end, 2);
  Put64(end, 2);
  Put64(end, central.size());
  Put64(end, centralAt);
  Put32(end, 0x07064b50);
  Put32(end, 0);
  // The locator points at the ZIP64 end record, which starts right where the central directory
  // ends.
  Put64(end, centralAt + central.size());
  Put32(end, 1);
  Put32(end, 0x06054b50);
  Put32(end, 0);
  // The classic end record holds only all-ones counts, size and offset, so the real values are
  // found through the locator.
  Put16(end, 0xFFFF);
  Put16(end, 0xFFFF);
  Put32(end, 0xFFFFFFFFu);
  Put32(end, 0xFFFFFFFFu);
  Put16(end, 0);
  const std::string rest = after + central + end;
  out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
  out.close();
  // Checked after close, so a failed final flush counts as well as a failed seek or write.
  return static_cast<bool>(out);
}

TEST(Zip64, AnEntryPastFourGiBReadsAtItsEndThroughASeek) {
  test::TempDir tmp;
  uint32_t crc = 0;
  ASSERT_TRUE(WriteSparseArchive(tmp / "big.zip", &crc)) << "cannot write the sparse archive";
  ZipStatus status;
  test::FileSystemPtr fs = OpenZipBackend((tmp / "big.zip").c_str(), &status);
  ASSERT_NE(fs, nullptr) << static_cast<int>(status);
  const ZipIndex& index = static_cast<ZipFileSystem&>(*fs).index();
  const ZipEntry* entry = index.Find("zeros.bin");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->size, kBigSize);
  EXPECT_EQ(entry->crc, crc);

  test::FilePtr file(fs->CreateFile("zeros.bin", 0));
  ASSERT_NE(file, nullptr);
  auto& reader = static_cast<ZipEntryReader&>(*file);
  EXPECT_EQ(file->Size(), static_cast<int64_t>(kBigSize));
  // 17 tail bytes and 8 before them, so the 25 bytes read straddle the edge between the gap and
  // the written tail.
  const int32_t back = static_cast<int32_t>(kTail.size()) + 8;
  ASSERT_EQ(file->Seek(-back, SEEK_END), 0);
  EXPECT_EQ(reader.Position(), kBigSize - static_cast<uint64_t>(back));
  ClearError();
  EXPECT_EQ(file->Tell(), -1) << "a position past 2 GiB has no 32-bit form";
  EXPECT_EQ(LastError(), ErrorCode::kNotSupported) << "the reason every file gives";
  std::string end(64, 'x');
  // Asking for 64 bytes with 25 left must give a short read of 25.
  ASSERT_EQ(file->Read(&end[0], 64), static_cast<uint32_t>(back));
  end.resize(static_cast<size_t>(back));
  EXPECT_EQ(end, std::string(8, '\0') + kTail);
  EXPECT_NE(file->AtEnd(), 0);

  // This entry's local header lies past 4 GiB, so opening it depends on the 64-bit offset in its
  // central record.
  test::FilePtr after(fs->CreateFile("after.txt", 0));
  ASSERT_NE(after, nullptr);
  std::string text(64, '\0');
  ASSERT_EQ(after->Read(&text[0], 64), kAfter.size());
  text.resize(kAfter.size());
  EXPECT_EQ(text, kAfter);
  EXPECT_FALSE(static_cast<ZipEntryReader&>(*after).Damaged());
}

}  // namespace
}  // namespace veskfs
