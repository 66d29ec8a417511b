// One directory record of an image, and the Rock Ridge fields of its system
// use area.
#ifndef VESKFS_FS_ISO9660_ISO_RECORD_H
#define VESKFS_FS_ISO9660_ISO_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "core/text.h"
#include "fs/byte_source.h"

namespace veskfs {

struct IsoRecord {
  uint64_t extent;  // the first block of the data, after an extended attribute record
  uint32_t size;
  int64_t modified;  // seconds since 1970 (UTC)
  unsigned char flags;
  bool interleaved;  // recorded in units with gaps between them
  std::string_view identifier;
  std::string_view systemUse;

  // The records every directory starts with: itself ("\0") and its parent ("\1").
  bool IsSelfOrParent() const {
    return identifier.size() == 1 && static_cast<unsigned char>(identifier[0]) <= 1;
  }
};

// Reads the record at p, which has available bytes after it in its sector.
// False when it does not fit them or its name does not fit it (damage).
bool ReadIsoRecord(const unsigned char* p, size_t available, IsoRecord* record);

// What Rock Ridge says of one record.
struct RockRidgeFields {
  bool named = false;  // NM entries gave name
  PathString name;
  bool selfOrParent = false;  // an NM entry names "." or ".."
  bool link = false;          // a symbolic link (SL)
  bool relocated = false;     // a directory moved out of a deep tree (RE): listed at its link
  bool childLink = false;     // stands for the directory relocated to childBlock (CL)
  uint64_t childBlock = 0;
};

// Whether area (the system use area of the root's own "." record) starts
// with the SP entry that marks a tree as carrying system use entries; *skip is
// then the bytes every other record's area starts with before its entries.
bool FindSystemUseStart(std::string_view area, uint32_t* skip);

// Reads the Rock Ridge entries of area and of the continuation areas it
// leads to (CE), in blocks of blockBytes. *budget is the bytes continuation
// areas may still take and is lowered by what they take. kNone; kIo when an
// area lies outside the image, the budget runs out, or a read fails.
ErrorCode ReadRockRidge(const ByteSource& image, uint32_t blockBytes, std::string_view area,
                        uint64_t* budget, RockRidgeFields* fields);

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_RECORD_H
