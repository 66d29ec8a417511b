// The translation of a vesk path on a plain mount, remembered per thread, so
// that veskFSVeskToSyspath, asked again and again about one mount (the usual
// case: a host translating the names of its data), takes no lock: it compares
// the table's generation with the one it remembered, and its prefix with the
// one it remembered, and copies. Any change of the table makes every thread
// look again. The record is plain data of each thread, so it needs no
// teardown; prefixes and paths too long for it are not remembered.
#ifndef VESKFS_MOUNT_TRANSLATION_CACHE_H
#define VESKFS_MOUNT_TRANSLATION_CACHE_H

#include <cstdint>
#include <string_view>

namespace veskfs {

// On true, *systemPath is the remembered root of veskPath's prefix and *rest
// the text after the prefix: the translation is *systemPath, '/', *rest. The
// views stay valid until this thread remembers another translation.
bool RecalledTranslation(std::string_view veskPath, std::string_view* systemPath,
                         std::string_view* rest);

// Remembers that prefix (up to and including its ':') stood for the plain
// mount of systemPath in generation of the table. Called with the table's
// lock held.
void RememberTranslation(uint64_t generation, std::string_view prefix, std::string_view systemPath);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_TRANSLATION_CACHE_H
