/*
 * Builds a zip archive in memory, in one pass over the members. Each member appends its local
 * header and data to one string and its central header to another, so offsets are simply the
 * length of the first string so far. The central directory and the end records follow once the
 * members are done. Recorded values may be overridden and are not checked against the data, which
 * lets a test make a damaged archive.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace veskfs::test {

void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
// The low half goes first: 0x04034b50 comes out as the bytes 50 4b 03 04.
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Put64(std::string& out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

std::string Deflate(const std::string& text) {
  z_stream stream{};
  // Negative window bits give raw deflate data without the zlib header and trailer, as zip method
  // 8 stores it.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound gives room for the worst case, so the single Z_FINISH call below can complete;
  // the unused tail is cut off afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  // Checked only after deflateEnd, so that the throw does not leak the stream's state.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

uint32_t Crc32(const std::string& text) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

std::string MakeZip(const std::vector<ZipMember>& entries, const ZipLayout& layout) {
  std::string body;  // local headers and data, after the prefix
  std::string central;
  for (const ZipMember& e : entries) {
    const std::string stored = e.deflate ? Deflate(e.data) : e.data;
    // An override changes only the number recorded: the data is still deflated or stored as
    // e.deflate says.
    const uint32_t method = e.method >= 0 ? static_cast<uint32_t>(e.method) : (e.deflate ? 8 : 0);
    const uint32_t crc = e.crc >= 0 ? static_cast<uint32_t>(e.crc) : Crc32(e.data);
    // Taken before this member's header is appended, so it points at the header: 0 for the first
    // member.
    const uint64_t offset = body.size();
    // All ones in a 32-bit field tells the reader to look for the value in the ZIP64 field.
    const uint32_t small = 0xFFFFFFFFu;
    std::string zip64;
    if (e.zip64) {
      Put16(zip64, 0x0001);
      // Three 8-byte values make 24 bytes. Their order is fixed: content size, stored size,
      // offset.
      Put16(zip64, 24);
      Put64(zip64, e.data.size());
      Put64(zip64, stored.size());
      Put64(zip64, offset);
    }
    // Local header: the sizes and CRC as in the central header.
    Put32(body, 0x04034b50);
    Put16(body, 20);
    Put16(body, e.flags);
    Put16(body, method);
    Put32(body, 0);  // time, date
    Put32(body, crc);
    Put32(body, e.zip64 ? small : static_cast<uint32_t>(stored.size()));
    Put32(body, e.zip64 ? small : static_cast<uint32_t>(e.data.size()));
    Put16(body, static_cast<uint32_t>(e.name.size()));
    Put16(body, 0);
    body += e.name;
    body += stored;

    const std::string extra = zip64 + e.centralExtra;
    Put32(central, 0x02014b50);
    Put16(central, e.madeBy);
    Put16(central, 20);
    Put16(central, e.flags);
    Put16(central, method);
    Put32(central, e.dosTime);
    Put32(central, crc);
    Put32(central, e.zip64 ? small : static_cast<uint32_t>(stored.size()));
    Put32(central, e.zip64 ? small : static_cast<uint32_t>(e.data.size()));
    Put16(central, static_cast<uint32_t>(e.name.size()));
    Put16(central, static_cast<uint32_t>(extra.size()));
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, 0);  // external attributes
    Put32(central, e.zip64 ? small : static_cast<uint32_t>(offset));
    central += e.name;
    central += extra;
  }
  std::string out = layout.prefix + body;
  const uint64_t centralOffset = body.size();  // as the archive records it: without the prefix
  out += central;
  if (layout.zip64End) {
    // Like centralOffset, this leaves out the prefix: with 100 bytes of body and 60 of central
    // directory it is 160, whatever the prefix length.
    const uint64_t recordOffset = body.size() + central.size();
    Put32(out, 0x06064b50);
    // The record's length without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, entries.size());
    Put64(out, entries.size());
    Put64(out, central.size());
    Put64(out, centralOffset);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, recordOffset);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // With ZIP64 end records, the counts, size and offset here are all ones, which sends the reader
  // to the 64-bit values above.
  const uint32_t count = layout.zip64End ? 0xFFFF : static_cast<uint32_t>(entries.size() & 0xFFFF);
  Put16(out, count);
  Put16(out, count);
  Put32(out, layout.zip64End ? 0xFFFFFFFFu : static_cast<uint32_t>(central.size()));
  Put32(out, layout.zip64End ? 0xFFFFFFFFu : static_cast<uint32_t>(centralOffset));
  Put16(out, static_cast<uint32_t>(layout.comment.size()));
  out += layout.comment;
  return out;
}

}  // namespace veskfs::test
