// The exported mount functions. veskFSMountPath and veskFSUnmountPath return
// nothing; where they do nothing they still set the last error, for a host
// that asks.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "api/export_guard.h"
#include "core/error.h"
#include "core/text.h"
#include "mount/mount_table.h"
#include "mount/translation_cache.h"
#include "os/os.h"
#include "os/os_path.h"
#include "veskfs.h"

using namespace veskfs;

namespace {

constexpr uint32_t kMountFlags = VESKFS_MOUNT_APPEND | kRootFlags;

// Copies the pieces, one after the other, as strncpy would copy their
// concatenation into dest, without building it: zero-filled up to length when
// shorter, not terminated when as long or longer. Returns the full length;
// length 0 asks only for that, and a null dest with a length gets 0.
template <size_t N>
uint32_t CopyPieces(const std::string_view (&pieces)[N], char* dest, uint32_t length) {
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

// Whether path lies in or under directory, both normalised system paths, by
// their text: component by component, and without regard to ASCII case where
// the file system ignores case.
bool Inside(std::string_view path, std::string_view directory) {
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  if (path.size() < directory.size()) return false;
  for (size_t i = 0; i < directory.size(); ++i) {
    char a = path[i], b = directory[i];
    if (!platform::kNamesDifferByCase) {
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    }
    if (a != b) return false;
  }
  return path.size() == directory.size() || path[directory.size()] == '/';
}

// Whether a read-only root of any mount holds path.
bool UnderReadOnlyRoot(std::string_view path) {
  std::shared_lock<TableLock> lock(MountTableLock());
  const MountTable* table = FindMountTable();
  if (table == nullptr) return false;
  for (const auto& [name, entry] : *table) {
    for (const MountRoot& root : entry.backend->roots()) {
      if (root.readOnly() && Inside(path, root.systemPath)) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {

VESKFS_API void VESKFS_CALL veskFSInitFileSystem(void) {}

VESKFS_API void VESKFS_CALL veskFSMountPath(const char* name, const char* systemPath) {
  if (!HasText(name) || !HasText(systemPath)) return SetError(ErrorCode::kBadArgument);
  GuardedVoid([&] {
    AddMount(NormalizedCopy(name), NormalizedCopy(systemPath), 0, RootKinds::kDirectories);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSMount(const char* name, const char* systemPath,
                                              uint32_t flags) {
  if (!HasText(name) || !HasText(systemPath)) return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
  if ((flags & ~kMountFlags) != 0) return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    const PathString nameCopy = NormalizedCopy(name);
    if (nameCopy.find(':') == PathString::npos) return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
    // AddMount says why when it fails.
    return AddMount(nameCopy, NormalizedCopy(systemPath), flags, RootKinds::kAll) ==
                   MountResult::kMounted
               ? 1
               : 0;
  });
}

VESKFS_API void VESKFS_CALL veskFSUnmountPath(const char* name) {
  if (!HasText(name)) return SetError(ErrorCode::kBadArgument);
  GuardedVoid([&] {
    const NormalizedText key(name);
    std::unique_lock<TableLock> lock(MountTableLock());
    MountTable& table = GetMountTable();
    const auto found = table.find(key.view());  // the whole name, never cut at ':'
    if (found == table.end()) return SetError(ErrorCode::kNotMounted);
    table.erase(found);
  });
}

VESKFS_API uint32_t VESKFS_CALL veskFSVeskToSyspath(const char* veskPath, char* dest,
                                                    uint32_t length) {
  if (!HasText(veskPath)) return Fail(ErrorCode::kBadArgument, 0u);
  return Guarded<uint32_t>(0, [&]() -> uint32_t {
    // The result is the root's system path, '/' and the path inside the root;
    // it is copied from those pieces and never built on its own.
    std::string_view rest, inRoot, recalled;
    if (RecalledTranslation(veskPath, &recalled, &rest)) {
      const std::string_view pieces[] = {recalled, rest};
      return CopyPieces(pieces, dest, length);
    }
    const NormalizedText text(veskPath);
    std::shared_lock<TableLock> lock(MountTableLock());
    PathString storage;
    const MountRoot* root = nullptr;
    const MountEntry* entry = SelectMount(FindMountTable(), text.view(), &rest);
    if (entry == nullptr) {
      SetError(ErrorCode::kNotMounted);
    } else if (!entry->backend->Translate(rest, &root, &inRoot, storage)) {
      SetError(ErrorCode::kPermissionDenied);  // every root refuses the path
      root = nullptr;
    } else if (entry->backend->PassesStraightOn()) {
      RememberTranslation(MountTableLock().generation(),
                          text.view().substr(0, text.size() - rest.size()), root->systemPath);
    }
    const std::string_view pieces[] = {root ? std::string_view(root->systemPath) : "",
                                       root ? "/" : "", root ? inRoot : ""};
    return CopyPieces(pieces, dest, length);
  });
}

VESKFS_API uint32_t VESKFS_CALL veskFSGetMounts(char* dest, uint32_t length) {
  return Guarded<uint32_t>(0, [&]() -> uint32_t {
    PathString names;
    {
      std::shared_lock<TableLock> lock(MountTableLock());
      if (const MountTable* table = FindMountTable()) {
        for (const auto& [name, entry] : *table) names.append(name).append(1, '\n');
      }
    }
    const std::string_view pieces[] = {names};
    return CopyPieces(pieces, dest, length);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSStat(const char* veskPath, veskfsInfo* info) {
  if (!HasText(veskPath) || info == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText text(veskPath);
    PathString scratch;
    std::string_view rest;
    std::shared_lock<TableLock> lock(MountTableLock());
    const MountEntry* entry = SelectMountOrDefault(FindMountTable(), text.view(), scratch, &rest);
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
    if (UnderReadOnlyRoot(text.view())) return Fail(ErrorCode::kReadOnlyFileSystem, 0);
    OsString osPath;
    Utf8ToOs(text.c_str(), text.size(), osPath);
    if (platform::calls().createDirectory(osPath.c_str()) != 0) return 1;
    if (osPath.empty()) return Fail(ErrorCode::kBadName, 0);
    SetErrorFromSystem();
    return 0;
  });
}

}  // extern "C"
