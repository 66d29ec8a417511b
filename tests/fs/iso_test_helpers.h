// Helpers of the ISO 9660 tests: the images made at build time
// (make_iso_fixture.cmake), read into memory and mounted from there, and the
// places of records in them, so that a test can damage one field.
#ifndef VESKFS_TESTS_FS_ISO_TEST_HELPERS_H
#define VESKFS_TESTS_FS_ISO_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fs/byte_source.h"
#include "fs/iso9660/iso_file_system.h"
#include "support/temp_dir.h"

namespace veskfs::test {

// The bytes of a fixture image ("plain.iso", ...).
inline std::string FixtureImage(const std::string& name) {
  std::ifstream in(U8(std::string(VESKFS_ISO_FIXTURE_DIR) + "/" + name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// An image in memory: the bytes stay with the source for as long as it lives.
class ImageSource final : public ByteSource {
 public:
  explicit ImageSource(std::string bytes) : ByteSource(bytes.size()), bytes_(std::move(bytes)) {}

 private:
  bool ReadWithin(void* buffer, uint64_t count, uint64_t offset) const override {
    bytes_.copy(static_cast<char*>(buffer), static_cast<size_t>(count),
                static_cast<size_t>(offset));
    return true;
  }
  const std::string bytes_;
};

inline std::unique_ptr<IFileSystem> MountImage(std::string bytes, ErrorCode* code) {
  return OpenIsoBackend(std::make_shared<ImageSource>(std::move(bytes)), code);
}

// Where the directory record whose identifier is exactly identifier starts in
// image: the one place it is found (a test fails when it is found at none or
// at two).
inline size_t RecordAt(const std::string& image, const std::string& identifier) {
  size_t found = std::string::npos;
  int count = 0;
  for (size_t at = image.find(identifier); at != std::string::npos;
       at = image.find(identifier, at + 1)) {
    if (at < 33 || static_cast<unsigned char>(image[at - 1]) != identifier.size()) continue;
    found = at - 33;
    ++count;
  }
  EXPECT_EQ(count, 1) << "records named " << identifier;
  return found;
}

// Writes a 32-bit number at offset in both byte orders, as the format records it.
inline void PutBoth32(std::string& image, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    image[offset + i] = static_cast<char>(value >> (8 * i));
    image[offset + 7 - i] = static_cast<char>(value >> (8 * i));
  }
}

inline uint32_t Get32At(const std::string& image, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(image[offset + i]);
  return value;
}

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_FS_ISO_TEST_HELPERS_H
