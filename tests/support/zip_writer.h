// A small zip writer for tests: archives made entry by entry, with the fields
// a test wants to set or damage, in memory.
#ifndef VESKFS_TESTS_SUPPORT_ZIP_WRITER_H
#define VESKFS_TESTS_SUPPORT_ZIP_WRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace veskfs::test {

struct ZipMember {
  ZipMember(std::string name_, std::string data_ = std::string(), bool deflate_ = false)
      : name(std::move(name_)), data(std::move(data_)), deflate(deflate_) {}

  std::string name;  // the stored bytes of the name
  std::string data;  // the entry's content
  bool deflate = false;
  int method = -1;           // the method recorded; -1: 8 when deflate, else 0
  uint16_t flags = 0;        // general-purpose flags
  uint16_t madeBy = 20;      // host 0 (MS-DOS), version 2.0
  int64_t crc = -1;          // the CRC recorded; -1: the real one
  bool zip64 = false;        // sizes and offset recorded in a ZIP64 field
  uint32_t dosTime = 0;      // MS-DOS time in the low half, date in the high half
  std::string centralExtra;  // more extra fields of the central header
};

struct ZipLayout {
  std::string prefix;     // bytes in front of the archive (a self-extractor)
  std::string comment;    // the archive comment
  bool zip64End = false;  // ZIP64 end record and locator before the end record
};

// Little-endian fields, for building records by hand.
void Put16(std::string& out, uint32_t value);
void Put32(std::string& out, uint32_t value);
void Put64(std::string& out, uint64_t value);

// Raw deflate data of text.
std::string Deflate(const std::string& text);
uint32_t Crc32(const std::string& text);

std::string MakeZip(const std::vector<ZipMember>& entries, const ZipLayout& layout = ZipLayout());

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_ZIP_WRITER_H
