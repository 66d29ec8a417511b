/*
 * Turns the signature block and header of a 7z archive into tables of folders, streams and files.
 * ReadSevenZipArchive checks the signature block, loads the header it points to and unpacks that
 * header while it is itself packed; ReadHeader then parses the stream info before the file info,
 * because files are matched to streams by order. The parsers advance a shared Cursor whose failure
 * sticks, and collect folders and streams in a Streams that is moved into the archive only when
 * the parse has succeeded. Counts are held against the bytes left before tables are sized by them.
 */
#include "fs/sevenzip/sevenzip_header.h"

#include <zlib.h>

#include <cstring>

#include "core/utf8.h"
#include "fs/sevenzip/sevenzip_folder.h"

namespace veskfs {
namespace {

constexpr unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Laid out as signature at 0, version at 6, a CRC at 8, then the next header's offset at 12, size
// at 20 and CRC at 28. Packed data and header offsets count from its end.
constexpr size_t kSignatureHeaderBytes = 32;

// Property IDs of the header.
enum : uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kLastWriteTime = 0x14,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
};

constexpr uint32_t kAttributeDirectory = 0x10;
// Seconds from 1601 (the start of a FILETIME) to 1970.
constexpr int64_t kFileTimeEpoch = 11644473600;

// zlib takes a uInt length, which can be narrower than size_t, so long data is summed in pieces of
// at most 1 GiB.
uint32_t Crc32(const unsigned char* data, size_t count) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (count > 0) {
    const uInt piece = static_cast<uInt>(count < (1u << 30) ? count : (1u << 30));
    crc = crc32(crc, data, piece);
    data += piece;
    count -= piece;
  }
  return static_cast<uint32_t>(crc);
}

// Built by shifts, so neither the host's byte order nor the alignment of p matters: 78 56 34 12
// gives 0x12345678.
uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const unsigned char* p) {
  return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

// Reads the fields of a header held in memory. Any read past its end makes
// it failed, and every later read gives 0, so that a parse checks once at
// the end of a part rather than at every field.
class Cursor {
 public:
  Cursor(const unsigned char* data, size_t size) : p_(data), left_(size) {}

  bool ok() const { return ok_; }
  size_t left() const { return left_; }
  // Emptying left_ makes the bounds check of each later read of a byte or more fail; taking zero
  // bytes still works, so ok() is what tells a failure.
  void Fail() {
    ok_ = false;
    left_ = 0;
  }

  uint8_t Byte() {
    if (left_ < 1) return Fail(), 0;
    --left_;
    return *p_++;
  }
  uint32_t Fixed32() {
    if (left_ < 4) return Fail(), 0;
    const uint32_t value = Get32(p_);
    Skip(4);
    return value;
  }
  uint64_t Fixed64() {
    if (left_ < 8) return Fail(), 0;
    const uint64_t value = Get64(p_);
    Skip(8);
    return value;
  }
  // The format's variable-length number: the first byte's leading 1 bits
  // count the bytes that follow, low byte first; its remaining bits are the
  // top of the value.
  uint64_t Number() {
    // For 0x81 0x02 the top bit is set, so 0x02 becomes the low byte; the next bit is clear, and
    // the remaining 1 is shifted by 8, giving 0x102. A first byte of 0xFF has no value bits and is
    // followed by eight bytes.
    const uint8_t first = Byte();
    uint64_t value = 0;
    uint8_t mask = 0x80;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        const uint64_t high = first & (mask - 1u);
        return value | (high << (8 * i));
      }
      value |= static_cast<uint64_t>(Byte()) << (8 * i);
      mask = static_cast<uint8_t>(mask >> 1);
    }
    return value;
  }
  // A count of things that take at least one byte each of what is left.
  uint64_t Count() {
    // A claim beyond what is left fails here, so callers can size a table by the result before
    // they read its items.
    const uint64_t value = Number();
    if (value > left_) Fail();
    return ok_ ? value : 0;
  }
  const unsigned char* Take(uint64_t count) {
    // Compared as 64 bits before the cast, so a huge count cannot be cut down to one that fits.
    if (count > left_) return Fail(), nullptr;
    const unsigned char* at = p_;
    Skip(static_cast<size_t>(count));
    return at;
  }
  void Skip(size_t count) {
    if (count > left_) return Fail();
    p_ += count;
    left_ -= count;
  }
  // Bits, highest first: count of them, into bits.
  void Bits(size_t count, std::vector<bool>& bits) {
    bits.assign(count, false);
    uint8_t byte = 0;
    for (size_t i = 0; i < count; ++i) {
      // A new byte is drawn every eight flags, and unused low bits are dropped: 0xA0 with count 3
      // gives true, false, true. After a failure the remaining flags come out false.
      if (i % 8 == 0) byte = Byte();
      bits[i] = (byte & (0x80 >> (i % 8))) != 0;
    }
  }
  // A set of count flags that may all be true at once (a first byte of 1).
  void DefinedBits(size_t count, std::vector<bool>& bits) {
    if (Byte() != 0) {
      bits.assign(count, true);
    } else {
      Bits(count, bits);
    }
  }

 private:
  const unsigned char* p_;
  size_t left_;
  bool ok_ = true;
};

// What a StreamsInfo holds, before it is tied to files.
struct Streams {
  // In the order they lie in the source; the folders take them up in the same order.
  std::vector<uint64_t> packSizes;
  // Counted from the end of the signature block, not from the start of the source.
  uint64_t packPos = 0;
  std::vector<SevenZipFolder> folders;
  std::vector<SevenZipStream> streams;
};

// A CRC is present only for a flagged item. The others get 0, which can also be a real CRC, so
// callers must go by defined.
void ReadDigests(Cursor& in, size_t count, std::vector<bool>& defined,
                 std::vector<uint32_t>& crcs) {
  in.DefinedBits(count, defined);
  crcs.assign(count, 0);
  for (size_t i = 0; i < count && in.ok(); ++i)
    if (defined[i]) crcs[i] = in.Fixed32();
}

SevenZipStatus ReadPackInfo(Cursor& in, Streams& s) {
  s.packPos = in.Number();
  const uint64_t count = in.Count();
  s.packSizes.assign(static_cast<size_t>(count), 0);
  // Each property once: a property given again would cost its work again for
  // a byte of header, which many repeats make quadratic.
  bool sized = false, summed = false;
  for (uint8_t id = in.Byte(); id != kEnd && in.ok(); id = in.Byte()) {
    if (id == kSize && !sized) {
      sized = true;
      // Without this property the sizes stay 0.
      for (uint64_t& size : s.packSizes) size = in.Number();
    } else if (id == kCrc && !summed) {
      summed = true;
      // These CRCs of the packed data are read only to move past them.
      std::vector<bool> defined;
      std::vector<uint32_t> crcs;
      ReadDigests(in, s.packSizes.size(), defined, crcs);
    } else {
      return SevenZipStatus::kCorrupt;
    }
  }
  return in.ok() ? SevenZipStatus::kOk : SevenZipStatus::kCorrupt;
}

// One folder's coders. Only a lone simple coder is decoded; the others are
// read to be passed over and to find the folder's output, the one output no
// bind pair takes.
SevenZipStatus ReadFolder(Cursor& in, SevenZipFolder& folder, uint64_t* packedStreams,
                          uint64_t* outputs, uint64_t* mainOutput) {
  const uint64_t coders = in.Count();
  if (coders == 0) return SevenZipStatus::kCorrupt;
  uint64_t inTotal = 0, outTotal = 0;
  for (uint64_t i = 0; i < coders && in.ok(); ++i) {
    // The low four bits give the length of the coder's id, 0x10 says that input and output counts
    // follow, and 0x20 that properties do. Without 0x10 a coder has one input and one output.
    const uint8_t flags = in.Byte();
    if ((flags & 0x80) != 0) return SevenZipStatus::kNotSupported;  // alternative methods
    const unsigned char* id = in.Take(flags & 0x0Fu);
    uint64_t ins = 1, outs = 1;
    if ((flags & 0x10) != 0) {
      ins = in.Count();
      outs = in.Count();
    }
    std::string properties;
    if ((flags & 0x20) != 0) {
      const uint64_t size = in.Count();
      const unsigned char* bytes = in.Take(size);
      if (bytes != nullptr) properties.assign(reinterpret_cast<const char*>(bytes), size);
    }
    // Beyond this check id has its full length in memory, so the comparisons below may read it.
    if (!in.ok()) return SevenZipStatus::kCorrupt;
    inTotal += ins;
    outTotal += outs;
    // A coder that matches none of the ids keeps the method that SevenZipFolder starts with.
    if (coders == 1 && ins == 1 && outs == 1) {
      const size_t idSize = flags & 0x0Fu;
      static const unsigned char kLzmaId[3] = {3, 1, 1};
      if (idSize == 1 && id[0] == 0x00) {
        folder.method = SevenZipMethod::kCopy;
      } else if (idSize == 1 && id[0] == 0x21) {
        folder.method = SevenZipMethod::kLzma2;
      } else if (idSize == 3 && std::memcmp(id, kLzmaId, 3) == 0) {
        folder.method = SevenZipMethod::kLzma;
      }
      folder.properties = std::move(properties);
    }
  }
  // The bind pairs (two numbers each) must be there before the tables sized
  // by the counts are made.
  if (outTotal == 0 || (outTotal - 1) > in.left() / 2 || inTotal > in.left() + outTotal)
    return SevenZipStatus::kCorrupt;
  // The check above bounds both tables by the header's remaining bytes: n outputs need n - 1
  // pairs, and a pair takes at least two bytes.
  std::vector<bool> boundOut(static_cast<size_t>(outTotal), false);
  std::vector<bool> boundIn(static_cast<size_t>(inTotal), false);
  for (uint64_t i = 0; i + 1 < outTotal && in.ok(); ++i) {
    const uint64_t inIndex = in.Number();
    const uint64_t outIndex = in.Number();
    if (inIndex >= inTotal || outIndex >= outTotal) return SevenZipStatus::kCorrupt;
    // Two coders of one input and one output each, tied by the pair (1, 0), leave output 1 free as
    // the folder's output, and 2 - 1 = 1 packed stream.
    boundIn[static_cast<size_t>(inIndex)] = true;
    boundOut[static_cast<size_t>(outIndex)] = true;
  }
  if (inTotal < outTotal - 1) return SevenZipStatus::kCorrupt;
  *packedStreams = inTotal - (outTotal - 1);
  // With a single packed stream the format lists no index; with more, the indexes are checked and
  // passed over.
  if (*packedStreams > 1) {
    for (uint64_t i = 0; i < *packedStreams && in.ok(); ++i)
      if (in.Number() >= inTotal) return SevenZipStatus::kCorrupt;
  }
  *outputs = outTotal;
  *mainOutput = outTotal;
  // One pair fewer than outputs leaves at least one output unbound. If repeated pairs leave
  // several, the last one is taken.
  for (uint64_t i = 0; i < outTotal; ++i)
    if (!boundOut[static_cast<size_t>(i)]) *mainOutput = i;
  if (*mainOutput == outTotal || *packedStreams == 0) return SevenZipStatus::kCorrupt;
  // A folder records a single packed range, so one fed by several streams cannot be decoded from
  // it.
  if (*packedStreams != 1) folder.method = SevenZipMethod::kOther;
  return in.ok() ? SevenZipStatus::kOk : SevenZipStatus::kCorrupt;
}

// Uses packPos and packSizes, so the pack info has to be read first; without it a folder finds no
// packed stream to take and the header is refused.
SevenZipStatus ReadUnpackInfo(Cursor& in, Streams& s) {
  if (in.Byte() != kFolder) return SevenZipStatus::kCorrupt;
  const uint64_t count = in.Count();
  if (in.Byte() != 0) return SevenZipStatus::kNotSupported;  // folders kept elsewhere
  s.folders.assign(static_cast<size_t>(count), SevenZipFolder());
  std::vector<uint64_t> outputs(s.folders.size()), mains(s.folders.size());
  uint64_t packIndex = 0;
  uint64_t packOffset = kSignatureHeaderBytes + s.packPos;
  // The sum wraps only for a packPos near the 64-bit limit, and then comes out smaller than
  // packPos.
  if (packOffset < s.packPos) return SevenZipStatus::kCorrupt;
  for (size_t i = 0; i < s.folders.size(); ++i) {
    uint64_t packed = 0;
    const SevenZipStatus status = ReadFolder(in, s.folders[i], &packed, &outputs[i], &mains[i]);
    if (status != SevenZipStatus::kOk) return status;
    // packIndex never passes the table's size, so the subtraction cannot wrap. As ReadFolder
    // refuses a folder without packed streams, this check also puts the lookup of
    // packSizes[packIndex] in range.
    if (packed > s.packSizes.size() - packIndex) return SevenZipStatus::kCorrupt;
    SevenZipFolder& folder = s.folders[i];
    folder.packOffset = packOffset;
    folder.packSize = s.packSizes[static_cast<size_t>(packIndex)];
    // Moves past all of the folder's packed streams, though only the first one's size is kept.
    // With packPos 0 and sizes 100, 50 and 30, a first folder taking two streams starts at 32 and
    // the next at 182.
    for (uint64_t k = 0; k < packed; ++k) {
      const uint64_t size = s.packSizes[static_cast<size_t>(packIndex + k)];
      if (packOffset + size < packOffset) return SevenZipStatus::kCorrupt;
      packOffset += size;
    }
    packIndex += packed;
  }
  if (in.Byte() != kCodersUnpackSize) return SevenZipStatus::kCorrupt;
  for (size_t i = 0; i < s.folders.size() && in.ok(); ++i) {
    // The sizes of all coder outputs are listed, folder by folder; the inner ones must be read as
    // well to stay in step.
    for (uint64_t k = 0; k < outputs[i]; ++k) {
      const uint64_t size = in.Number();
      if (k == mains[i]) s.folders[i].unpackSize = size;
    }
  }
  for (uint8_t id = in.Byte(), seen = 0; id != kEnd && in.ok(); id = in.Byte(), ++seen) {
    if (id != kCrc || seen > 0) return SevenZipStatus::kCorrupt;  // once, as in the pack info
    std::vector<bool> defined;
    std::vector<uint32_t> crcs;
    ReadDigests(in, s.folders.size(), defined, crcs);
    for (size_t i = 0; i < s.folders.size(); ++i) {
      s.folders[i].hasCrc = defined[i];
      s.folders[i].crc = crcs[i];
    }
  }
  return in.ok() ? SevenZipStatus::kOk : SevenZipStatus::kCorrupt;
}

// The streams within each folder: one a folder unless told otherwise.
SevenZipStatus ReadSubStreams(Cursor& in, Streams& s, bool present) {
  std::vector<uint64_t> counts(s.folders.size(), 1);
  // When the part is absent id starts as kEnd, so no byte is drawn and each folder gets one stream
  // with its whole output.
  uint8_t id = present ? in.Byte() : static_cast<uint8_t>(kEnd);
  if (id == kNumUnpackStream) {
    for (uint64_t& count : counts) count = in.Number();
    id = in.Byte();
  }
  uint64_t total = 0;
  for (const uint64_t count : counts) {
    // Each stream past a folder's first takes a size's byte at least.
    if (count > in.left() + 1 || total + count > in.left() + s.folders.size())
      return SevenZipStatus::kCorrupt;
    // The check has held count to left + 1 and the total to the bytes left plus one per folder, so
    // the sum cannot wrap and the reserve below stays in proportion to the header.
    total += count;
  }
  if (!in.ok()) return SevenZipStatus::kCorrupt;
  s.streams.reserve(static_cast<size_t>(total));
  const bool sizes = id == kSize;
  for (size_t i = 0; i < s.folders.size(); ++i) {
    SevenZipFolder& folder = s.folders[i];
    // A folder's streams lie side by side in the table, so a first index and a count describe
    // them.
    folder.firstStream = static_cast<uint32_t>(s.streams.size());
    folder.streamCount = static_cast<uint32_t>(counts[i]);
    uint64_t offset = 0;
    for (uint64_t k = 0; k < counts[i]; ++k) {
      SevenZipStream stream;
      stream.folder = static_cast<uint32_t>(i);
      stream.offset = offset;
      // The last size is not stored but is what remains: an output of 100 with sizes 30 and 50
      // leaves 20 at offset 80. A folder of several streams therefore needs the size property.
      if (k + 1 < counts[i]) {
        if (!sizes) return SevenZipStatus::kCorrupt;
        stream.size = in.Number();
      } else {
        stream.size = folder.unpackSize - offset;
      }
      // Keeps offset within unpackSize, so the subtractions here cannot wrap and no stream reaches
      // past its folder's output, which the block cache relies on when it decodes to a stream's
      // end.
      if (stream.size > folder.unpackSize - offset) return SevenZipStatus::kCorrupt;
      // The folder's CRC covers its whole output, which is just what a lone stream holds.
      if (counts[i] == 1 && folder.hasCrc) {
        stream.hasCrc = true;
        stream.crc = folder.crc;
      }
      offset += stream.size;
      s.streams.push_back(stream);
    }
  }
  // The list of sizes has no end mark; the next property's ID follows directly.
  if (sizes) id = in.Byte();
  for (int seen = 0; id != kEnd && in.ok(); id = in.Byte(), ++seen) {
    if (id != kCrc || seen > 0) return SevenZipStatus::kCorrupt;  // once, as in the pack info
    // CRCs are listed only for streams that did not get one from their folder. If one folder has a
    // lone stream with a CRC and another has three streams, the list has three items, handed out
    // in stream order.
    size_t unknown = 0;
    for (const SevenZipStream& stream : s.streams) unknown += stream.hasCrc ? 0 : 1;
    std::vector<bool> defined;
    std::vector<uint32_t> crcs;
    ReadDigests(in, unknown, defined, crcs);
    size_t next = 0;
    for (SevenZipStream& stream : s.streams) {
      if (stream.hasCrc) continue;
      stream.hasCrc = defined[next];
      stream.crc = crcs[next];
      ++next;
    }
  }
  return in.ok() ? SevenZipStatus::kOk : SevenZipStatus::kCorrupt;
}

// Each part builds on what the earlier ones left in s: the unpack info takes the packed sizes, and
// the substreams divide the folders.
SevenZipStatus ReadStreamsInfo(Cursor& in, Streams& s, uint64_t sourceSize) {
  bool subStreams = false;
  for (uint8_t id = in.Byte(); id != kEnd && in.ok(); id = in.Byte()) {
    SevenZipStatus status = SevenZipStatus::kOk;
    if (id == kPackInfo) {
      status = ReadPackInfo(in, s);
    } else if (id == kUnpackInfo) {
      status = ReadUnpackInfo(in, s);
    } else if (id == kSubStreamsInfo) {
      status = ReadSubStreams(in, s, true);
      subStreams = true;
    } else {
      status = SevenZipStatus::kCorrupt;
    }
    if (status != SevenZipStatus::kOk) return status;
  }
  if (!in.ok()) return SevenZipStatus::kCorrupt;
  // Files and readers work with streams, not folders, so the default of one per folder must still
  // be filled in.
  if (!subStreams) {
    const SevenZipStatus status = ReadSubStreams(in, s, false);
    if (status != SevenZipStatus::kOk) return status;
  }
  // Checked last, when the packed ranges are known. The offset is tested first, so the subtraction
  // cannot wrap.
  for (const SevenZipFolder& folder : s.folders) {
    if (folder.packOffset > sourceSize || folder.packSize > sourceSize - folder.packOffset)
      return SevenZipStatus::kCorrupt;
  }
  return SevenZipStatus::kOk;
}

// A packed header: its one folder decoded whole, its CRC checked.
SevenZipStatus DecodeHeader(const std::shared_ptr<const ByteSource>& source, Cursor& in,
                            std::string& header) {
  Streams s;
  const SevenZipStatus read = ReadStreamsInfo(in, s, source->size());
  if (read != SevenZipStatus::kOk) return read;
  if (s.folders.size() != 1) return SevenZipStatus::kCorrupt;
  const SevenZipFolder& folder = s.folders[0];
  // Tested before decoding, so an oversized claim costs no work.
  if (folder.unpackSize > kMaxSevenZipHeaderBytes) return SevenZipStatus::kNotSupported;
  SevenZipStatus status;
  std::unique_ptr<FolderDecoder> decoder = FolderDecoder::Open(source, folder, &status);
  if (!decoder) return status;
  // Grown as it decodes, so that a claimed size costs only what is produced.
  header.clear();
  const size_t size = static_cast<size_t>(folder.unpackSize);
  while (header.size() < size) {
    // Goes in steps of 64 KiB: a header of 150000 bytes takes 65536, 65536 and 18928.
    const size_t piece = size - header.size() < (1u << 16) ? size - header.size() : (1u << 16);
    const size_t at = header.size();
    header.resize(at + piece);
    status = decoder->Read(reinterpret_cast<unsigned char*>(&header[at]), piece);
    if (status != SevenZipStatus::kOk) return status;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
  if (folder.hasCrc && Crc32(bytes, header.size()) != folder.crc) return SevenZipStatus::kCorrupt;
  return SevenZipStatus::kOk;
}

// A name of UTF-16LE units ending in a 0 unit, as UTF-8; false when the
// header ends first.
bool ReadName(Cursor& in, std::string& name) {
  std::u16string units;
  for (;;) {
    const unsigned char* unit = in.Take(2);
    if (unit == nullptr) return false;
    const char16_t c = static_cast<char16_t>(unit[0] | (unit[1] << 8));
    if (c == 0) break;
    units.push_back(c);
  }
  // Three bytes for each unit are enough: a lone unit needs at most three, and a surrogate pair
  // needs four for its two units.
  name.resize(units.size() * 3);
  const size_t length =
      Utf16ToUtf8(units.data(), units.size(), &name[0], name.size(), NotText::kRefuse);
  // A name that is not text is left empty: the index lists it nowhere.
  name.resize(length);
  return true;
}

SevenZipStatus ReadFilesInfo(Cursor& in, size_t streamCount, SevenZipArchive& archive) {
  const uint64_t count = in.Count();
  archive.files.assign(static_cast<size_t>(count), SevenZipFile());
  std::vector<bool> emptyStream(archive.files.size(), false), emptyFile, anti;
  size_t empties = 0;
  bool named = false;
  for (uint8_t id = in.Byte(); id != kEnd && in.ok(); id = in.Byte()) {
    // The size is taken from the outer cursor and the contents from a cursor of their own, so a
    // property cannot read into the next one, and bytes it leaves over are passed by.
    const uint64_t size = in.Number();
    const unsigned char* data = in.Take(size);
    if (data == nullptr) break;
    Cursor part(data, static_cast<size_t>(size));
    std::vector<bool> defined;
    switch (id) {
      case kEmptyStream:
        part.Bits(archive.files.size(), emptyStream);
        empties = 0;
        for (const bool empty : emptyStream) empties += empty ? 1 : 0;
        break;
      case kEmptyFile:
        // These flags count only the files without a stream, not all files, so kEmptyStream has to
        // come earlier; before it empties is 0 and no flag is read.
        part.Bits(empties, emptyFile);
        break;
      case kAnti:
        part.Bits(empties, anti);
        break;
      case kName:
        if (part.Byte() != 0) return SevenZipStatus::kNotSupported;  // names kept elsewhere
        for (SevenZipFile& file : archive.files)
          if (!ReadName(part, file.name)) return SevenZipStatus::kCorrupt;
        named = true;
        break;
      case kLastWriteTime:
        part.DefinedBits(archive.files.size(), defined);
        if (part.Byte() != 0) return SevenZipStatus::kNotSupported;
        for (size_t i = 0; i < archive.files.size() && part.ok(); ++i) {
          // Files without a time have no bytes here, so skipping them without reading keeps the
          // rest in step.
          if (!defined[i]) continue;
          const uint64_t ticks = part.Fixed64();
          // FILETIME counts units of 100 ns, so 116444736010000000 ticks are 11644473601 seconds,
          // or 1 second after 1970. Earlier times become 0.
          const int64_t seconds = static_cast<int64_t>(ticks / 10000000u) - kFileTimeEpoch;
          archive.files[i].modified = seconds < 0 ? 0 : seconds;
        }
        break;
      case kWinAttributes:
        part.DefinedBits(archive.files.size(), defined);
        if (part.Byte() != 0) return SevenZipStatus::kNotSupported;
        // The attributes are read only for files flagged in defined, since the test stops before
        // Fixed32 for the others.
        for (size_t i = 0; i < archive.files.size() && part.ok(); ++i)
          if (defined[i] && (part.Fixed32() & kAttributeDirectory) != 0)
            archive.files[i].directory = true;
        break;
      default:
        break;  // times, comments, padding: passed over by their size
    }
    if (!part.ok()) return SevenZipStatus::kCorrupt;
  }
  if (!in.ok() || (!named && !archive.files.empty())) return SevenZipStatus::kCorrupt;
  // Files with a stream take the streams in order; of the others, those not
  // marked as empty files are directories.
  size_t nextStream = 0, nextEmpty = 0;
  // Done after the loop because properties may come in different orders. With empty-stream flags
  // 0, 1, 1 and empty-file flags 0, 1, the first file takes stream 0, the second is a directory
  // and the third an empty file.
  for (size_t i = 0; i < archive.files.size(); ++i) {
    SevenZipFile& file = archive.files[i];
    if (!emptyStream[i]) {
      if (nextStream == streamCount) return SevenZipStatus::kCorrupt;
      file.stream = static_cast<uint32_t>(nextStream++);
      // Having data outweighs a directory attribute read earlier.
      file.directory = false;
      continue;
    }
    // Either list may be missing or shorter than the number of empties; what is not listed counts
    // as false.
    const bool isEmptyFile = nextEmpty < emptyFile.size() && emptyFile[nextEmpty];
    file.anti = nextEmpty < anti.size() && anti[nextEmpty];
    if (!isEmptyFile) file.directory = true;
    ++nextEmpty;
  }
  // The match must come out even: too few streams was refused in the loop, and streams left over
  // are refused here.
  return nextStream == streamCount ? SevenZipStatus::kOk : SevenZipStatus::kCorrupt;
}

SevenZipStatus ReadHeader(Cursor& in, uint64_t sourceSize, SevenZipArchive& archive) {
  Streams s;
  // The parts are optional but come in a fixed order; id holds the next one not yet handled, so a
  // part out of its place ends at the kEnd check below.
  uint8_t id = in.Byte();
  if (id == kArchiveProperties) {
    // Each property is a type, a size and that many bytes, up to a type of 0.
    for (uint8_t type = in.Byte(); type != 0 && in.ok(); type = in.Byte()) in.Take(in.Number());
    id = in.Byte();
  }
  if (id == kAdditionalStreamsInfo) {
    // Parsed only to get past it; the result is dropped.
    Streams additional;
    const SevenZipStatus status = ReadStreamsInfo(in, additional, sourceSize);
    if (status != SevenZipStatus::kOk) return status;
    id = in.Byte();
  }
  if (id == kMainStreamsInfo) {
    const SevenZipStatus status = ReadStreamsInfo(in, s, sourceSize);
    if (status != SevenZipStatus::kOk) return status;
    id = in.Byte();
  }
  if (id == kFilesInfo) {
    const SevenZipStatus status = ReadFilesInfo(in, s.streams.size(), archive);
    if (status != SevenZipStatus::kOk) return status;
    id = in.Byte();
  } else if (!s.streams.empty()) {
    // Streams that no file takes make the header inconsistent.
    return SevenZipStatus::kCorrupt;
  }
  if (id != kEnd || !in.ok()) return SevenZipStatus::kCorrupt;
  // Reached only on success. After a failure archive may already hold files, but without the
  // folders and streams they refer to.
  archive.folders = std::move(s.folders);
  archive.streams = std::move(s.streams);
  return SevenZipStatus::kOk;
}

}  // namespace

SevenZipStatus ReadSevenZipArchive(const std::shared_ptr<const ByteSource>& source,
                                   SevenZipArchive* archive) {
  *archive = SevenZipArchive();
  unsigned char start[kSignatureHeaderBytes];
  if (source->size() < kSignatureHeaderBytes) {
    // Too short for a full block, but the signature still decides: 10 bytes that begin with it are
    // a damaged archive, anything else is not a 7z archive.
    if (source->size() < sizeof(kSignature)) return SevenZipStatus::kNotArchive;
    if (!source->ReadExact(start, sizeof(kSignature), 0)) return SevenZipStatus::kIoError;
    return std::memcmp(start, kSignature, sizeof(kSignature)) == 0 ? SevenZipStatus::kCorrupt
                                                                   : SevenZipStatus::kNotArchive;
  }
  if (!source->ReadExact(start, kSignatureHeaderBytes, 0)) return SevenZipStatus::kIoError;
  if (std::memcmp(start, kSignature, sizeof(kSignature)) != 0) return SevenZipStatus::kNotArchive;
  if (start[6] != 0) return SevenZipStatus::kNotSupported;  // a major version not known
  // The 20 bytes from 12 on are the next header's offset, size and CRC, so they are checked before
  // use.
  if (Crc32(start + 12, 20) != Get32(start + 8)) return SevenZipStatus::kCorrupt;
  const uint64_t nextOffset = Get64(start + 12);
  const uint64_t nextSize = Get64(start + 20);
  const uint32_t nextCrc = Get32(start + 28);
  const uint64_t room = source->size() - kSignatureHeaderBytes;
  // The offset is held against room first, so the subtraction cannot wrap and a sum of the two is
  // not needed.
  if (nextOffset > room || nextSize > room - nextOffset) return SevenZipStatus::kCorrupt;
  if (nextSize == 0) return SevenZipStatus::kOk;  // no files
  // Matters where size_t is narrower than 64 bits: the cast below must not shorten the size.
  if (nextSize > SIZE_MAX / 2) return SevenZipStatus::kNotSupported;
  std::string header(static_cast<size_t>(nextSize), '\0');
  if (!source->ReadExact(&header[0], nextSize, kSignatureHeaderBytes + nextOffset))
    return SevenZipStatus::kIoError;
  if (Crc32(reinterpret_cast<const unsigned char*>(header.data()), header.size()) != nextCrc)
    return SevenZipStatus::kCorrupt;
  // A packed header decodes to a header, which a writer may pack again; a
  // few rounds at most.
  for (int round = 0; round < 4; ++round) {
    // The cursor points into header's own memory, so the unpacked bytes go to a second string,
    // swapped in only once DecodeHeader is done with the cursor.
    Cursor in(reinterpret_cast<const unsigned char*>(header.data()), header.size());
    const uint8_t id = in.Byte();
    if (id == kHeader) return ReadHeader(in, source->size(), *archive);
    if (id != kEncodedHeader) return SevenZipStatus::kCorrupt;
    std::string decoded;
    const SevenZipStatus status = DecodeHeader(source, in, decoded);
    if (status != SevenZipStatus::kOk) return status;
    header.swap(decoded);
  }
  // Still packed after four rounds.
  return SevenZipStatus::kNotSupported;
}

}  // namespace veskfs
