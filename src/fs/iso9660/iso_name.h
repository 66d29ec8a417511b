// The names of an image's entries as the index keeps them: one part each
// (the tree gives the rest), UTF-8.
#ifndef VESKFS_FS_ISO9660_ISO_NAME_H
#define VESKFS_FS_ISO9660_ISO_NAME_H

#include <string_view>

#include "core/text.h"

namespace veskfs {

// The longest name part kept, in bytes: Rock Ridge names run to 255 bytes,
// Joliet ones to 110 UCS-2 units (3 bytes each in UTF-8).
constexpr size_t kMaxIsoNameBytes = 1024;

// A name from the primary volume's identifier: the ";1" version and the '.'
// that ends a name without an extension ("README.;1") taken off. The bytes
// are ASCII by the format; others are read as Latin-1.
bool MakeIsoPlainName(std::string_view identifier, PathString& out);
// A name from a Joliet identifier: UTF-16 big-endian (UCS-2 by the format;
// pairs of surrogates are read too), the version taken off as above. False
// for an odd length or an unpaired surrogate.
bool MakeIsoJolietName(std::string_view identifier, PathString& out);
// A Rock Ridge name (the text of its NM entries): the bytes as they are when
// they are UTF-8, else read as Latin-1, which keeps every byte.
bool MakeIsoRockRidgeName(std::string_view text, PathString& out);

// Whether name (as made above) is refused: empty, "." or "..", holding a '/',
// a '\' or a NUL (it would name a place elsewhere in the tree), longer than
// kMaxIsoNameBytes, or at the top of the tree naming a drive (ending in ':',
// or a letter and ':' then more: "C:", "C:x.txt"), as a zip entry's first part
// is refused.
bool IsIsoNameRefused(std::string_view name, bool top);

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_NAME_H
