// The length protocol of the mount table's text results (veskFSVeskToSyspath,
// veskFSGetMounts): a text copied as strncpy copies it, its full length
// returned.
#ifndef VESKFS_MOUNT_COPY_PIECES_H
#define VESKFS_MOUNT_COPY_PIECES_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/error.h"

namespace veskfs {

// Copies the pieces, one after the other, as strncpy would copy their
// concatenation into dest, without building it: zero-filled up to length when
// shorter, not terminated when as long or longer. Returns the full length;
// length 0 asks only for that, and a null dest with a length gets 0. Always
// inline: on a remembered translation (W7) the call alone costs several per
// cent, and the compiler leaves a template that several files use out of line.
template <size_t N>
[[gnu::always_inline]] inline uint32_t CopyPieces(const std::string_view (&pieces)[N], char* dest,
                                                  uint32_t length) {
  size_t full = 0;
  for (const std::string_view piece : pieces) full += piece.size();
  if (length == 0) return static_cast<uint32_t>(full);  // the size a host needs, less its NUL
  if (dest == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
  if (full < length) {  // the usual case: all of it, then zeros
    char* at = dest;
    for (const std::string_view piece : pieces) {
      if (piece.empty()) continue;  // an empty piece may have no bytes at all to point at
      std::memcpy(at, piece.data(), piece.size());
      at += piece.size();
    }
    std::memset(at, 0, length - full);
    return static_cast<uint32_t>(full);
  }
  size_t at = 0;
  for (const std::string_view piece : pieces) {
    const size_t n = std::min<size_t>(piece.size(), length - at);
    if (n == 0) continue;  // an empty piece may have no bytes at all to point at
    std::memcpy(dest + at, piece.data(), n);
    at += n;
  }
  std::memset(dest + at, 0, length - at);  // strncpy fills what is left with zeros
  return static_cast<uint32_t>(full);
}

}  // namespace veskfs

#endif  // VESKFS_MOUNT_COPY_PIECES_H
