#include "fs/vdf/vdf_archive.h"

#include <string>
#include <string_view>
#include <vector>

#include "fs/dos_time.h"
#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

constexpr size_t kCommentBytes = 256;
constexpr size_t kSignatureBytes = 16;
constexpr size_t kHeaderBytes = kCommentBytes + kSignatureBytes + 24;
constexpr size_t kRecordBytes = 80;
constexpr size_t kNameBytes = 64;
constexpr uint32_t kVersion = 0x50;
constexpr uint32_t kDirectoryFlag = 0x80000000u;
constexpr uint32_t kLastFlag = 0x40000000u;
// Deeper than this the tree is not read: the paths the catalogue's names make
// stay short (64 levels of 64 bytes), so that making them costs no more than
// a bounded multiple of the catalogue's bytes.
constexpr size_t kMaxDepth = 64;

// The two signatures: Gothic's line ends, and Gothic II's.
constexpr std::string_view kSignatureGothic = "PSVDSC_V2.00\r\n\r\n";
constexpr std::string_view kSignatureGothic2 = "PSVDSC_V2.00\n\r\n\r";

// A record's name, less the spaces (and NULs) that pad it.
std::string_view RecordName(const unsigned char* record) {
  std::string_view name(reinterpret_cast<const char*>(record), kNameBytes);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  return name;
}

// The catalogue, directory by directory from the top, depth first: each
// directory's records run from the one its entry points at to the one
// flagged the last. Every record is read at most once, so that a catalogue
// whose directories point into each other is found damaged, not walked
// again.
ArchiveStatus ParseVdf(FlatTable& table) {
  unsigned char header[kHeaderBytes];
  const ArchiveStatus read =
      table.ReadHeader(header, sizeof header, {kSignatureGothic, kSignatureGothic2}, kCommentBytes);
  if (read != ArchiveStatus::kOk) return read;
  const unsigned char* fields = header + kCommentBytes + kSignatureBytes;
  const uint32_t count = Get32(fields);
  const uint32_t timestamp = Get32(fields + 8);
  const uint32_t catalogueOffset = Get32(fields + 16);
  if (Get32(fields + 20) != kVersion) return ArchiveStatus::kNotSupported;
  const int64_t modified = DosTimeToUnix(static_cast<uint16_t>(timestamp & 0xFFFF),
                                         static_cast<uint16_t>(timestamp >> 16));
  std::unique_ptr<unsigned char[]> records;
  const ArchiveStatus status = table.ReadTable(catalogueOffset, count, kRecordBytes, &records);
  if (status != ArchiveStatus::kOk) return status;
  if (count == 0) return ArchiveStatus::kOk;

  std::vector<bool> seen(count, false);
  // The directories being read: the record each goes on at, the length of its
  // path (with its '/') in path, and its depth (a directory whose last record
  // has been read is no longer here, though its last may be a directory).
  struct Level {
    uint32_t next;
    size_t pathLength;
    size_t depth;
  };
  std::vector<Level> levels{{0, 0, 0}};
  std::string path;
  while (!levels.empty()) {
    Level& level = levels.back();
    const uint32_t at = level.next;
    if (at >= count || seen[at]) return ArchiveStatus::kCorrupt;
    seen[at] = true;
    const unsigned char* p = records.get() + static_cast<size_t>(at) * kRecordBytes;
    const uint32_t target = Get32(p + 64);
    const uint32_t flags = Get32(p + 72);
    path.resize(level.pathLength);
    path.append(RecordName(p));
    const size_t depth = level.depth;
    if ((flags & kLastFlag) != 0) {
      levels.pop_back();
    } else {
      ++level.next;
    }
    ArchiveStatus added;
    if ((flags & kDirectoryFlag) != 0) {
      added = table.AddDirectory(path, modified);
      if (depth + 1 >= kMaxDepth) return ArchiveStatus::kNotSupported;
      levels.push_back({target, path.size() + 1, depth + 1});
      path.push_back('/');
    } else {
      added = table.AddFile(path, target, Get32(p + 68), modified);
    }
    if (added != ArchiveStatus::kOk) return added;
  }
  return ArchiveStatus::kOk;
}

}  // namespace

std::unique_ptr<IFileSystem> OpenVdfBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseVdf, status);
}

}  // namespace veskfs
