// The exported mount functions. veskFSMountPath and veskFSUnmountPath return
// nothing; where they do nothing they still set the last error, for a host
// that asks.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "api/frame.h"
#include "backend/text.h"
#include "mount/mount_table.h"
#include "platform/platform.h"
#include "veskfs.h"

using namespace veskfs;

extern "C" {

VESKFS_API void VESKFS_CALL veskFSInitFileSystem(void) {}

VESKFS_API void VESKFS_CALL veskFSMountPath(const char* name, const char* systemPath) {
  if (!HasText(name) || !HasText(systemPath)) return SetError(ErrorCode::kBadArgument);
  GuardedVoid([&] {
    const PathString nameCopy = NormalizedCopy(name);
    const PathString pathCopy = NormalizedCopy(systemPath);
    AddMount(GetMountTable(), nameCopy, pathCopy);
  });
}

VESKFS_API void VESKFS_CALL veskFSUnmountPath(const char* name) {
  if (!HasText(name)) return SetError(ErrorCode::kBadArgument);
  GuardedVoid([&] {
    MountTable& table = GetMountTable();
    const NormalizedText key(name);
    const auto found = table.find(key.view());  // the whole name, never cut at ':'
    if (found == table.end()) return SetError(ErrorCode::kNotMounted);
    table.erase(found);
  });
}

VESKFS_API uint32_t VESKFS_CALL veskFSVeskToSyspath(const char* veskPath, char* dest,
                                                    uint32_t length) {
  if (!HasText(veskPath)) return Fail(ErrorCode::kBadArgument, 0u);
  return Guarded<uint32_t>(0, [&]() -> uint32_t {
    // The result is the mount's system path, '/' and the rest; it is copied from
    // those pieces as strncpy would copy it whole, and never built on its own.
    const NormalizedText text(veskPath);
    std::string_view rest;
    const MountEntry* entry = SelectMount(GetMountTable(), text.view(), &rest);
    if (entry == nullptr) SetError(ErrorCode::kNotMounted);
    const std::string_view pieces[] = {entry ? std::string_view(entry->systemPath) : "",
                                       entry ? "/" : "", rest};
    size_t full = 0;
    for (const std::string_view piece : pieces) full += piece.size();
    if (length == 0) return static_cast<uint32_t>(full);  // the size a host needs, less its NUL
    if (dest == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
    size_t at = 0;
    for (const std::string_view piece : pieces) {
      const size_t n = std::min<size_t>(piece.size(), length - at);
      if (n == 0) continue;  // an empty piece may have no bytes at all to point at
      std::memcpy(dest + at, piece.data(), n);
      at += n;
    }
    std::memset(dest + at, 0, length - at);  // strncpy fills what is left with zeros
    return static_cast<uint32_t>(full);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSStat(const char* veskPath, veskfsInfo* info) {
  if (!HasText(veskPath) || info == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText text(veskPath);
    PathString scratch;
    std::string_view rest;
    const MountEntry* entry = SelectMountOrDefault(GetMountTable(), text.view(), scratch, &rest);
    if (entry == nullptr) return 0;
    FileInfo found;
    if (!entry->backend->Stat(rest.data(), &found)) return 0;
    CopyInfo(found, info);
    return 1;
  });
}

VESKFS_API int32_t VESKFS_CALL veskFSCreateDirectory(const char* systemPath) {
  if (!HasText(systemPath)) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<int32_t>(0, [&] {
    const NormalizedText text(systemPath);
    WideString wide;
    Utf8ToWide(text.c_str(), text.size(), wide);
    if (platform::calls().createDirectory(wide.c_str()) != 0) return 1;
    if (wide.empty()) return Fail(ErrorCode::kBadName, 0);
    SetErrorFromSystem();
    return 0;
  });
}

}  // extern "C"
