// LzmaDecoder: an LZMA or LZMA2 stream read from a range of a byte source,
// decoded forward by the LZMA SDK's decoder (LzmaDec.c, compiled into the
// library). The zip backend (method 14) and the 7z backend share it.
//
// Memory is bounded by what the stream really produces, not by what its
// header claims: the dictionary is the smaller of the stream's dictionary
// size and its output size, and grows as output is decoded (doubling from
// 64 KiB), so a small file that claims a 4 GiB dictionary allocates only what
// it decodes. A dictionary that would exceed kMaxLzmaDictionaryBytes is
// refused as not supported. The decoder's probability tables take at most
// 6 MiB (LZMA's largest literal coder, lc + lp = 12); LZMA2 allows 24 KiB.
// Input is read 16 KiB at a time.
#ifndef VESKFS_FS_LZMA_DECODER_H
#define VESKFS_FS_LZMA_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fs/archive_status.h"
#include "fs/byte_source.h"

namespace veskfs {

// The largest dictionary a stream may need.
constexpr uint64_t kMaxLzmaDictionaryBytes = uint64_t{256} << 20;

enum class LzmaKind {
  kLzma,   // properties: 5 bytes (lc/lp/pb, dictionary size)
  kLzma2,  // properties: 1 byte (dictionary size); chunks of LZMA or stored data
};

enum class LzmaResult {
  kOk,
  kNotSupported,  // properties this decoder does not take (a dictionary too large)
  kCorrupt,       // the data does not decode to the size expected
  kIoError,       // the source could not be read
};

// The archive status of a decoder's result, as every backend that decodes
// LZMA reports it: data that does not decode is damage.
ArchiveStatus ArchiveStatusOf(LzmaResult result);

class LzmaDecoder {
 public:
  // A decoder of the stream of kind in source's bytes [start, start +
  // packedSize), which decodes to outputSize bytes; null with *result saying
  // why when the properties are refused. Throws std::bad_alloc.
  static std::unique_ptr<LzmaDecoder> Create(LzmaKind kind, const unsigned char* properties,
                                             size_t propertiesSize,
                                             std::shared_ptr<const ByteSource> source,
                                             uint64_t start, uint64_t packedSize,
                                             uint64_t outputSize, LzmaResult* result);
  ~LzmaDecoder();
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;

  // The next count bytes of output into out: kOk when all of them were
  // produced. After a failure the decoder stays failed until Restart. Throws
  // std::bad_alloc when the dictionary cannot grow.
  LzmaResult Read(unsigned char* out, size_t count);
  // Back to the start of the stream, keeping what is allocated.
  void Restart();
  // Bytes of output produced since the start.
  uint64_t Produced() const;

 private:
  struct State;
  explicit LzmaDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_LZMA_DECODER_H
