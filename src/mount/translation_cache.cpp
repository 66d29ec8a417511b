#include "mount/translation_cache.h"

#include <cstring>

#include "mount/mount_table.h"

namespace veskfs {
namespace {

struct Remembered {
  uint64_t generation;  // 0: nothing remembered (generations start at 1)
  uint32_t prefixSize;
  uint32_t rootSize;  // the system path and its '/'
  char prefix[64];
  char root[960];
};

// Zero-initialised and trivially destroyed: no constructor or destructor runs
// for it on any thread.
thread_local Remembered tRemembered;

}  // namespace

bool RecalledTranslation(const char* veskPath, std::string_view* root, std::string_view* rest) {
  const Remembered& r = tRemembered;
  if (r.generation == 0 || r.generation != MountTableGeneration()) return false;
  // Byte by byte: the path may be shorter than the prefix, and its NUL (which
  // no prefix holds) ends the comparison there. A '\\' in the prefix is a
  // mismatch too, since a remembered prefix is normalised.
  for (uint32_t i = 0; i < r.prefixSize; ++i) {
    if (veskPath[i] != r.prefix[i]) return false;
  }
  // A remembered prefix holds one ':', its last byte, so a path that starts
  // with it selects its mount. The rest is measured and searched for '\\' in
  // the same pass, which is all the normalising a path without one needs.
  const char* const after = veskPath + r.prefixSize;
  size_t size = 0;
  for (char c; (c = after[size]) != '\0'; ++size) {
    if (c == '\\') return false;
  }
  *root = std::string_view(r.root, r.rootSize);
  *rest = std::string_view(after, size);
  return true;
}

void RememberTranslation(uint64_t generation, std::string_view prefix,
                         std::string_view systemPath) {
  Remembered& r = tRemembered;
  if (prefix.size() > sizeof r.prefix || systemPath.size() >= sizeof r.root) return;
  std::memcpy(r.prefix, prefix.data(), prefix.size());
  std::memcpy(r.root, systemPath.data(), systemPath.size());
  r.root[systemPath.size()] = '/';
  r.prefixSize = static_cast<uint32_t>(prefix.size());
  r.rootSize = static_cast<uint32_t>(systemPath.size() + 1);
  r.generation = generation;
}

}  // namespace veskfs
