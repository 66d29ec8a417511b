// The names of archive entries as an index keeps them: UTF-8, '/' between
// the parts, no '/' at either end. Every archive format makes its names here,
// so that none of them lets a name out of the archive.
#ifndef VESKFS_FS_ENTRY_NAME_H
#define VESKFS_FS_ENTRY_NAME_H

#include <cstddef>
#include <string_view>

#include "core/text.h"
#include "core/utf8.h"  // IsUtf8, which the names are checked with

namespace veskfs {

// The longest name an entry of the index can have, in bytes.
constexpr size_t kMaxEntryNameBytes = 0xFFFF;

// Appends the UTF-8 form of CP437 text to out.
void AppendCp437AsUtf8(std::string_view text, PathString& out);

// The name of an entry from its stored bytes (UTF-8 when utf8 is true, else
// CP437): '\' taken as '/', one trailing '/' marking a directory. False, and
// out unspecified, when the name is refused: empty, starting with '/', with an
// empty, "." or ".." part (it would name a place outside the archive or
// another entry), a first part that names a drive (ending in ':', or a
// letter and ':' then more: "C:", "C:x.txt"), a NUL byte, or longer than
// kMaxEntryNameBytes.
bool MakeArchiveEntryName(std::string_view stored, bool utf8, PathString& out, bool* isDirectory);

// The same for a name stored in a fixed field of a table, as the older game
// formats keep them: the bytes up to the first NUL, UTF-8 when they read as
// such, else CP437 (the code page of the DOS tools that wrote them).
bool MakeFieldEntryName(std::string_view field, PathString& out, bool* isDirectory);

}  // namespace veskfs

#endif  // VESKFS_FS_ENTRY_NAME_H
