/*
 * Stateless helpers that vet an open mode, a listing path or a stored name part before an index is
 * searched.
 */
#include "fs/archive_lookup.h"

#include "core/error.h"
#include "core/open_mode.h"

namespace veskfs {

bool IsArchiveReadMode(int32_t mode) {
  // Tested first, so that a negative mode gets its own error and not the read-only one.
  if (mode < 0) return Fail(ErrorCode::kBadArgument, false);
  OpenMode decoded;
  if (!DecodeOpenMode(mode, &decoded) || decoded.writes())
    return Fail(ErrorCode::kReadOnlyFileSystem, false);
  return true;
}

bool SplitArchiveListing(std::string_view path, PathString& scratch, std::string_view* dir,
                         std::string_view* prefix) {
  const size_t slash = path.rfind('/');
  const std::string_view stated =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  *prefix = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the directory is resolved: "a/../b/.x" gives "b", with the prefix ".x" left as typed.
  return ResolveDots(stated, scratch, dir);
}

bool IsRefusedEntryNamePart(std::string_view part, bool first) {
  if (part.empty() || IsDotOrDotDot(part)) return true;
  if (!first) return false;
  const char c = part[0];
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // "1:" is refused by its end, while "1:x" passes, since 1 is no letter.
  return part.back() == ':' || (part.size() >= 2 && letter && part[1] == ':');
}

FileInfo ArchiveTopInfo() {
  FileInfo info;
  info.type = FileType::kDirectory;
  info.flags = kInfoReadOnly;
  return info;
}

}  // namespace veskfs
