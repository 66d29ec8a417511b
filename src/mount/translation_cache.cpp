#include "mount/translation_cache.h"

#include <cstring>

#include "mount/mount_table.h"

namespace veskfs {
namespace {

struct Remembered {
  uint64_t generation;  // 0: nothing remembered (generations start at 1)
  uint32_t prefixSize;
  uint32_t pathSize;
  char prefix[64];
  char systemPath[960];
};

// Zero-initialised and trivially destroyed: no constructor or destructor runs
// for it on any thread.
thread_local Remembered tRemembered;

}  // namespace

bool RecalledTranslation(std::string_view veskPath, std::string_view* systemPath,
                         std::string_view* rest) {
  const Remembered& r = tRemembered;
  if (r.generation == 0 || r.generation != MountTableLock().generation()) return false;
  if (veskPath.size() < r.prefixSize || std::memcmp(veskPath.data(), r.prefix, r.prefixSize) != 0)
    return false;
  // A remembered prefix holds one ':', its last byte, so a path that starts
  // with it selects its mount.
  *systemPath = std::string_view(r.systemPath, r.pathSize);
  *rest = veskPath.substr(r.prefixSize);
  return true;
}

void RememberTranslation(uint64_t generation, std::string_view prefix,
                         std::string_view systemPath) {
  Remembered& r = tRemembered;
  if (prefix.size() > sizeof r.prefix || systemPath.size() > sizeof r.systemPath) return;
  std::memcpy(r.prefix, prefix.data(), prefix.size());
  std::memcpy(r.systemPath, systemPath.data(), systemPath.size());
  r.prefixSize = static_cast<uint32_t>(prefix.size());
  r.pathSize = static_cast<uint32_t>(systemPath.size());
  r.generation = generation;
}

}  // namespace veskfs
