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

// Looks at veskPath as it came from the host (NUL-terminated, not yet
// normalised) in one pass. On true, *root is the remembered root of its prefix
// followed by '/', and *rest the text after the prefix, measured: the
// translation is *root then *rest. False when nothing is remembered for the
// path, or when its text holds a '\\' (the caller then normalises it and looks
// the mount up). The views stay valid until this thread remembers another
// translation.
bool RecalledTranslation(const char* veskPath, std::string_view* root, std::string_view* rest);

// Remembers that prefix (up to and including its ':') stood for the plain
// mount of systemPath in generation of the table. Called with the table's
// lock held.
void RememberTranslation(uint64_t generation, std::string_view prefix, std::string_view systemPath);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_TRANSLATION_CACHE_H
