// The exported mount functions.
#include <cstring>

#include "api/frame.h"
#include "backend/text.h"
#include "mount/mount_table.h"
#include "platform/platform.h"
#include "veskfs.h"

using namespace veskfs;

extern "C" {

VESKFS_API void VESKFS_CALL veskFSInitFileSystem(void) {}

VESKFS_API void VESKFS_CALL veskFSMountPath(const char* name, const char* systemPath) {
  if (!HasText(name) || !HasText(systemPath)) return;
  GuardedVoid([&] {
    const PathString nameCopy = NormalizedCopy(name);
    const PathString pathCopy = NormalizedCopy(systemPath);
    AddMount(GetMountTable(), nameCopy, pathCopy);
  });
}

VESKFS_API void VESKFS_CALL veskFSUnmountPath(const char* name) {
  if (!HasText(name)) return;
  GuardedVoid([&] {
    MountTable& table = GetMountTable();
    const auto found = table.find(NormalizedCopy(name));  // the whole name, never cut at ':'
    if (found != table.end()) table.erase(found);
  });
}

VESKFS_API uint32_t VESKFS_CALL veskFSVeskToSyspath(const char* veskPath, char* dest,
                                                    uint32_t length) {
  if (!HasText(veskPath)) return 0;
  return Guarded<uint32_t>(0, [&]() -> uint32_t {
    const PathString result = ResolveVeskPath(GetMountTable(), NormalizedCopy(veskPath));
    const auto full = static_cast<uint32_t>(result.size());
    if (length == 0) return full;  // the size a host needs, less its terminator
    if (dest == nullptr) return 0;
    std::strncpy(dest, result.c_str(), length);
    return full;
  });
}

VESKFS_API int32_t VESKFS_CALL veskFSCreateDirectory(const char* systemPath) {
  if (!HasText(systemPath)) return 0;
  return Guarded<int32_t>(0, [&] {
    const PathString copy = NormalizedCopy(systemPath);
    WideString wide;
    Utf8ToWide(copy.c_str(), copy.size(), wide);
    return platform::calls().createDirectory(wide.c_str()) != 0 ? 1 : 0;
  });
}

}  // extern "C"
