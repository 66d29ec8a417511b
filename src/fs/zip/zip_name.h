// The names of archive entries as the index keeps them: UTF-8, '/' between
// the parts, no '/' at either end.
#ifndef VESKFS_FS_ZIP_ZIP_NAME_H
#define VESKFS_FS_ZIP_ZIP_NAME_H

#include <cstddef>
#include <string_view>

#include "core/text.h"
#include "core/utf8.h"  // IsUtf8, which the names are checked with

namespace veskfs {

// The longest name an entry of the index can have, in bytes.
constexpr size_t kMaxZipNameBytes = 0xFFFF;

// Appends the UTF-8 form of CP437 text to out.
void AppendCp437AsUtf8(std::string_view text, PathString& out);

// The name of an entry from its stored bytes (UTF-8 when utf8 is true, else
// CP437): '\' taken as '/', one trailing '/' marking a directory. False, and
// out unspecified, when the name is refused: empty, starting with '/', with an
// empty, "." or ".." part (it would name a place outside the archive or
// another entry), a first part that names a drive (ending in ':', or a
// letter and ':' then more: "C:", "C:x.txt"), a NUL byte, or longer than
// kMaxZipNameBytes.
bool MakeZipEntryName(std::string_view stored, bool utf8, PathString& out, bool* isDirectory);

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_NAME_H
