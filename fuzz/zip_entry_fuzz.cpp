// The entry reader on arbitrary deflate data: an archive of one deflated
// entry whose size and CRC come from the input, read through a series of
// seeks and reads the input chooses. Reads never give more than the entry's
// size, positions stay exact, and nothing reads out of bounds.
//
// Input: the entry's size (2 bytes), its CRC (4), the number of steps (1),
// each step (an origin byte, a 2-byte offset, a 2-byte count), then the data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "fs/zip/zip_file_system.h"
#include "fuzz_tree.h"
#include "memory_archive.h"

using namespace veskfs;

namespace {

void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One deflated entry "e" holding data, with the size and CRC given.
std::string OneEntry(const std::string& data, uint32_t size, uint32_t crc) {
  std::string out;
  Put32(out, 0x04034b50);
  Put16(out, 20);
  Put16(out, 0);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, crc);
  Put32(out, static_cast<uint32_t>(data.size()));
  Put32(out, size);
  Put16(out, 1);
  Put16(out, 0);
  out += "e" + data;
  const size_t central = out.size();
  Put32(out, 0x02014b50);
  Put16(out, 20);
  Put16(out, 20);
  Put16(out, 0);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, crc);
  Put32(out, static_cast<uint32_t>(data.size()));
  Put32(out, size);
  Put16(out, 1);
  for (int i = 0; i < 4; ++i) Put16(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  out += "e";
  const size_t centralSize = out.size() - central;
  Put32(out, 0x06054b50);
  Put32(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, static_cast<uint32_t>(centralSize));
  Put32(out, static_cast<uint32_t>(central));
  Put16(out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint32_t entrySize = data[0] | (data[1] << 8);
  const uint32_t crc = data[2] | (data[3] << 8) | (data[4] << 16) | (uint32_t{data[5]} << 24);
  const size_t steps = data[6] % 16;
  size_t at = 7;
  struct Step {
    int origin;
    int32_t offset;
    uint32_t count;
  };
  std::vector<Step> script;
  for (size_t i = 0; i < steps && at + 5 <= size; ++i, at += 5) {
    script.push_back({data[at] % 3, static_cast<int16_t>(data[at + 1] | (data[at + 2] << 8)),
                      static_cast<uint32_t>(data[at + 3] | (data[at + 4] << 8))});
  }
  const std::string bytes =
      OneEntry(std::string(reinterpret_cast<const char*>(data) + at, size - at), entrySize, crc);
  fuzz::MemoryArchive archive;
  {
    ZipStatus status;
    std::unique_ptr<IFileSystem> fs = archive.Mount(bytes.data(), bytes.size(), &status);
    FUZZ_CHECK(fs != nullptr);
    std::unique_ptr<IFile> file(fs->CreateFile("e", 0));
    // An empty entry with the CRC of some bytes is damaged and does not open.
    const bool damaged = entrySize == 0 && crc != 0;
    FUZZ_CHECK((file == nullptr) == damaged);
    if (damaged) {
      FUZZ_CHECK(LastError() == ErrorCode::kIo);
      script.clear();
    } else {
      FUZZ_CHECK(file->Size() == entrySize);
    }
    std::vector<char> buffer(65536);
    for (const Step& step : script) {
      const int64_t before = file->Tell64();
      if (file->Seek(step.offset, step.origin) != 0) {
        FUZZ_CHECK(file->Tell64() == before);
        continue;
      }
      const int64_t position = file->Tell64();
      const uint32_t n = file->Read(buffer.data(), step.count);
      FUZZ_CHECK(n <= step.count);
      FUZZ_CHECK(position + n <= static_cast<int64_t>(entrySize) || n == 0);
      FUZZ_CHECK(file->Tell64() == position + n);
    }
  }
  FUZZ_CHECK(archive.Released());
  return 0;
}
