// The LZMA decoder's own checks, on streams small enough to write by hand:
// LZMA2's chunk layer (stored chunks, resets, the end marker) and the bounds
// on what a stream's properties may ask for.
#include "fs/lzma_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskfs {
namespace {

// An LZMA2 stored chunk: control 1 (the dictionary reset) or 2, the size less
// one big-endian, the bytes.
std::string StoredChunk(unsigned char control, const std::string& bytes) {
  std::string chunk;
  chunk.push_back(static_cast<char>(control));
  chunk.push_back(static_cast<char>((bytes.size() - 1) >> 8));
  chunk.push_back(static_cast<char>((bytes.size() - 1) & 0xFF));
  return chunk + bytes;
}

struct Lzma2Case {
  const char* name;
  std::string stream;
  uint64_t outputSize;
  LzmaResult expected;  // of reading outputSize bytes
  std::string output;   // when kOk
};

TEST(LzmaDecoderTest, Lzma2ChunksDecodeOrAreRefused) {
  const std::string a(300, 'a'), b = "bcd";
  const std::vector<Lzma2Case> cases = {
      {"stored chunks", StoredChunk(1, a) + StoredChunk(2, b) + std::string(1, '\0'), 303,
       LzmaResult::kOk, a + b},
      {"a second dictionary reset", StoredChunk(1, a) + StoredChunk(1, b) + std::string(1, '\0'),
       303, LzmaResult::kOk, a + b},
      {"no reset before the first chunk", StoredChunk(2, b) + std::string(1, '\0'), 3,
       LzmaResult::kCorrupt, ""},
      {"the end marker before the size", StoredChunk(1, b) + std::string(1, '\0'), 4,
       LzmaResult::kCorrupt, ""},
      {"a stream cut short", StoredChunk(1, a).substr(0, 100), 300, LzmaResult::kCorrupt, ""},
      {"an unknown control byte", std::string(1, '\x03') + "xyz", 3, LzmaResult::kCorrupt, ""},
      {"an LZMA chunk that sets no properties first", std::string("\x80\x00\x00\x00\x05", 5), 1,
       LzmaResult::kCorrupt, ""},
  };
  for (const Lzma2Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = std::make_shared<MemorySource>(c.stream.data(), c.stream.size());
    const unsigned char property = 0;  // a 4 KiB dictionary
    LzmaResult result;
    auto decoder = LzmaDecoder::Create(LzmaKind::kLzma2, &property, 1, source, 0, c.stream.size(),
                                       c.outputSize, &result);
    ASSERT_NE(decoder, nullptr);
    std::string out(static_cast<size_t>(c.outputSize), '\0');
    EXPECT_EQ(decoder->Read(reinterpret_cast<unsigned char*>(&out[0]), out.size()), c.expected);
    if (c.expected == LzmaResult::kOk) {
      EXPECT_EQ(out, c.output);
      // Nothing past the size the stream was opened with.
      unsigned char more;
      EXPECT_EQ(decoder->Read(&more, 1), LzmaResult::kCorrupt);
      // From the start again, the same bytes.
      decoder->Restart();
      std::string again(out.size(), '\0');
      ASSERT_EQ(decoder->Read(reinterpret_cast<unsigned char*>(&again[0]), again.size()),
                LzmaResult::kOk);
      EXPECT_EQ(again, c.output);
    }
  }
}

// A claimed dictionary costs no more than the output needs; what would need
// more than the bound is refused before anything is allocated.
TEST(LzmaDecoderTest, PropertiesAreBounded) {
  const std::string stream = StoredChunk(1, "xyz") + std::string(1, '\0');
  auto source = std::make_shared<MemorySource>(stream.data(), stream.size());
  LzmaResult result;
  const unsigned char largest = 40;  // 4 GiB - 1
  EXPECT_NE(
      LzmaDecoder::Create(LzmaKind::kLzma2, &largest, 1, source, 0, stream.size(), 3, &result),
      nullptr);
  EXPECT_EQ(LzmaDecoder::Create(LzmaKind::kLzma2, &largest, 1, source, 0, stream.size(),
                                uint64_t{1} << 32, &result),
            nullptr);
  EXPECT_EQ(result, LzmaResult::kNotSupported);
  const unsigned char beyond = 41;
  EXPECT_EQ(LzmaDecoder::Create(LzmaKind::kLzma2, &beyond, 1, source, 0, stream.size(), 3, &result),
            nullptr);
  EXPECT_EQ(result, LzmaResult::kNotSupported);
  // LZMA: lc, lp and pb in one byte below 9 * 5 * 5, then the dictionary size.
  const unsigned char badLiteral[5] = {225, 0, 0, 1, 0};
  EXPECT_EQ(
      LzmaDecoder::Create(LzmaKind::kLzma, badLiteral, 5, source, 0, stream.size(), 3, &result),
      nullptr);
  EXPECT_EQ(result, LzmaResult::kNotSupported);
  // A stream that would lie past the source's end.
  const unsigned char good[5] = {0x5D, 0, 0, 1, 0};
  EXPECT_EQ(LzmaDecoder::Create(LzmaKind::kLzma, good, 5, source, 1, stream.size(), 3, &result),
            nullptr);
  EXPECT_EQ(result, LzmaResult::kCorrupt);
}

}  // namespace
}  // namespace veskfs
