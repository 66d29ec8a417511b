/*
 * Goes over the parsed files twice, first to total the name bytes for Reserve, then to add an
 * entry for each name that can be used, and ends with Finish.
 */
#include "fs/sevenzip/sevenzip_index.h"

#include "core/text.h"
#include "fs/entry_name.h"

namespace veskfs {

SevenZipStatus BuildSevenZipIndex(const SevenZipArchive& archive, ArchiveIndex& index) {
  size_t nameBytes = 0;
  for (const SevenZipFile& file : archive.files) nameBytes += file.name.size();
  index.Clear();
  index.Reserve(archive.files.size(), nameBytes);
  PathString name;
  for (const SevenZipFile& file : archive.files) {
    bool endsInSlash = false;
    if (file.anti || !MakeArchiveEntryName(file.name, true, name, &endsInSlash)) continue;
    // A name ending in a slash makes a directory even when the header's flag is unset, and its
    // stream is then ignored.
    const bool directory = file.directory || endsInSlash;
    ArchiveEntry entry{};
    entry.modified = file.modified;
    // 0 would mean the first stream, so entries without bytes keep this marker.
    entry.offset = kNoSevenZipStream;
    if (!directory && file.stream != kNoSevenZipStream) {
      const SevenZipStream& stream = archive.streams[file.stream];
      entry.offset = file.stream;
      entry.size = entry.storedSize = stream.size;
      entry.crc = stream.crc;
    }
    const SevenZipStatus added = index.Add(name, directory, entry);
    if (added != SevenZipStatus::kOk) return added;
  }
  return index.Finish(ArchiveIndex::Later::kByTable);
}

}  // namespace veskfs
