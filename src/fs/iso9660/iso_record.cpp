#include "fs/iso9660/iso_record.h"

#include <memory>

#include "core/civil_time.h"
#include "fs/iso9660/iso_bytes.h"
#include "fs/iso9660/iso_name.h"

namespace veskfs {
namespace {

using namespace iso;

// An entry of a system use area: two letters, its length, a version.
constexpr size_t kEntryHeader = 4;
// NM flags.
constexpr unsigned char kNameSelf = 0x02;
constexpr unsigned char kNameParent = 0x04;
// Continuation areas followed from one record at the most: real images need
// one, for long names or many links.
constexpr int kMaxContinuations = 16;
constexpr uint32_t kMaxContinuationBytes = 64 * 1024;

// The recording time: years since 1900, month, day, hour, minute, second,
// and the zone as a signed count of quarter hours east of UTC.
int64_t RecordedTime(const unsigned char* t) {
  const int month = t[1];
  const int day = t[2];
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  const int64_t local =
      DaysFromCivil(1900 + t[0], month, day) * 86400 + t[3] * 3600 + t[4] * 60 + t[5];
  const int64_t seconds = local - static_cast<int64_t>(static_cast<signed char>(t[6])) * 15 * 60;
  return seconds < 0 ? 0 : seconds;
}

bool IsEntry(const unsigned char* p, const char* signature) {
  return p[0] == signature[0] && p[1] == signature[1];
}

struct Continuation {
  bool present = false;
  uint64_t block, offset, length;
};

// The entries of one area into fields; *next is set by a CE entry.
void ReadEntries(std::string_view area, RockRidgeFields* fields, Continuation* next) {
  const auto* p = reinterpret_cast<const unsigned char*>(area.data());
  size_t left = area.size();
  while (left >= kEntryHeader) {
    const size_t length = p[2];
    if (length < kEntryHeader || length > left) break;
    if (IsEntry(p, "ST")) break;
    if (IsEntry(p, "NM") && length >= 5) {
      // A long name comes in parts, one after the other; past the longest
      // name kept, the rest is not needed to refuse it.
      if ((p[4] & (kNameSelf | kNameParent)) != 0) fields->selfOrParent = true;
      fields->named = true;
      if (fields->name.size() <= kMaxIsoNameBytes)
        fields->name.append(reinterpret_cast<const char*>(p + 5), length - 5);
    } else if (IsEntry(p, "SL")) {
      fields->link = true;
    } else if (IsEntry(p, "RE")) {
      fields->relocated = true;
    } else if (IsEntry(p, "CL") && length >= 12) {
      fields->childLink = true;
      fields->childBlock = Get32(p + 4);
    } else if (IsEntry(p, "CE") && length >= 28) {
      next->present = true;
      next->block = Get32(p + 4);
      next->offset = Get32(p + 12);
      next->length = Get32(p + 20);
    }
    p += length;
    left -= length;
  }
}

}  // namespace

bool ReadIsoRecord(const unsigned char* p, size_t available, IsoRecord* record) {
  const size_t length = p[kRecordLength];
  if (length < kRecordBytes || length > available) return false;
  const size_t nameLength = p[kNameLength];
  const size_t systemUse = kName + nameLength + (nameLength % 2 == 0 ? 1 : 0);
  if (kName + nameLength > length) return false;
  record->extent = uint64_t{Get32(p + kExtent)} + p[kAttributeBlocks];
  record->size = Get32(p + kDataLength);
  record->modified = RecordedTime(p + kRecorded);
  record->flags = p[kFileFlags];
  record->interleaved = p[kUnitSize] != 0 || p[kInterleaveGap] != 0;
  record->identifier = std::string_view(reinterpret_cast<const char*>(p + kName), nameLength);
  record->systemUse =
      systemUse < length
          ? std::string_view(reinterpret_cast<const char*>(p + systemUse), length - systemUse)
          : std::string_view();
  return true;
}

bool FindSystemUseStart(std::string_view area, uint32_t* skip) {
  const auto* p = reinterpret_cast<const unsigned char*>(area.data());
  if (area.size() < 7 || !IsEntry(p, "SP") || p[2] < 7 || p[4] != 0xBE || p[5] != 0xEF)
    return false;
  *skip = p[6];
  return true;
}

ErrorCode ReadRockRidge(const ByteSource& image, uint32_t blockBytes, std::string_view area,
                        uint64_t* budget, RockRidgeFields* fields) {
  Continuation next;
  ReadEntries(area, fields, &next);
  std::unique_ptr<char[]> buffer;
  for (int hop = 0; next.present; ++hop) {
    const Continuation at = next;
    next = Continuation();
    if (hop == kMaxContinuations || at.length > kMaxContinuationBytes || at.length > *budget)
      return ErrorCode::kIo;
    *budget -= at.length;
    if (!buffer) buffer.reset(new char[kMaxContinuationBytes]);
    const uint64_t offset = at.block * blockBytes + at.offset;
    if (!image.ReadExact(buffer.get(), at.length, offset)) return ErrorCode::kIo;
    ReadEntries(std::string_view(buffer.get(), static_cast<size_t>(at.length)), fields, &next);
  }
  return ErrorCode::kNone;
}

}  // namespace veskfs
