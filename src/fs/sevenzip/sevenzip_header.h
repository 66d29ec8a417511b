// The headers of a 7z archive, read once at mount time: the signature header,
// the header it points to (decoded first when it is itself packed), and from
// it the packed streams, the folders that decode them, the files' streams
// within each folder and the files' names and kinds.
//
// Untrusted input: the header must lie inside the source and its CRCs must
// match; a packed header may decode to at most kMaxSevenZipHeaderBytes; every
// count (folders, coders, streams, files) is checked against the bytes of
// header left, so that no count sizes an allocation the header's own bytes do
// not pay for; every packed stream must lie inside the source.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_HEADER_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_HEADER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/archive_status.h"
#include "fs/byte_source.h"

namespace veskfs {

// The largest header a packed header may decode to.
constexpr uint64_t kMaxSevenZipHeaderBytes = uint64_t{64} << 20;

// Why a 7z archive could not be mounted or a file not opened: the reasons
// every archive format gives (kNotArchive: no 7z signature; kCorrupt: damaged
// headers or data; kNotSupported: a coder or a form not read, such as
// filters and encryption).
using SevenZipStatus = ArchiveStatus;

// One folder: a chain of coders from packed streams to one output. Only
// single-coder folders of a method in SevenZipMethod other than kOther are read.
enum class SevenZipMethod { kCopy, kLzma, kLzma2, kOther };

struct SevenZipFolder {
  SevenZipMethod method = SevenZipMethod::kOther;
  std::string properties;   // the coder's properties
  uint64_t packOffset = 0;  // in the source, of the packed stream (one-stream folders)
  uint64_t packSize = 0;
  uint64_t unpackSize = 0;  // of the folder's output
  bool hasCrc = false;
  uint32_t crc = 0;
  uint32_t firstStream = 0;  // its streams: [firstStream, firstStream + streamCount)
  uint32_t streamCount = 0;
};

// One file's bytes: a stretch of a folder's output.
struct SevenZipStream {
  uint32_t folder = 0;
  uint64_t offset = 0;  // in the folder's output
  uint64_t size = 0;
  bool hasCrc = false;
  uint32_t crc = 0;
};

constexpr uint32_t kNoSevenZipStream = UINT32_MAX;

struct SevenZipFile {
  std::string name;  // UTF-8, as stored ('\' not yet taken as '/')
  bool directory = false;
  bool anti = false;                    // a deletion marker of an update, not a file
  uint32_t stream = kNoSevenZipStream;  // none: an empty file or a directory
  int64_t modified = 0;                 // seconds since 1970 (UTC)
};

struct SevenZipArchive {
  std::vector<SevenZipFolder> folders;
  std::vector<SevenZipStream> streams;
  std::vector<SevenZipFile> files;
};

// Reads the headers of the archive in source into *archive. Out of memory
// propagates as std::bad_alloc.
SevenZipStatus ReadSevenZipArchive(const std::shared_ptr<const ByteSource>& source,
                                   SevenZipArchive* archive);

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_HEADER_H
