// The exported folders a host would otherwise work out itself, and the
// version of the library that is loaded.
#include <string_view>

#include "api/export_guard.h"
#include "core/error.h"
#include "core/text.h"
#include "mount/copy_pieces.h"
#include "os/user_folders.h"
#include "veskfs.h"

using namespace veskfs;

namespace {

// A folder found by find, copied by the length protocol of
// veskFSVeskToSyspath. A null dest with a length is refused before anything
// is asked (or made).
template <typename Find>
uint32_t CopyFolder(char* dest, uint32_t length, Find&& find) {
  if (dest == nullptr && length != 0) return Fail(ErrorCode::kBadArgument, 0u);
  return Guarded<uint32_t>(0, [&]() -> uint32_t {
    PathString folder;
    if (!find(folder)) return 0;
    const std::string_view pieces[] = {folder};
    return CopyPieces(pieces, dest, length);
  });
}

}  // namespace

extern "C" {

VESKFS_API uint32_t VESKFS_CALL veskFSGetPrefDir(const char* org, const char* app, char* dest,
                                                 uint32_t length) {
  if (org == nullptr || app == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
  return CopyFolder(dest, length,
                    [&](PathString& folder) { return PreferenceFolder(org, app, folder); });
}

VESKFS_API uint32_t VESKFS_CALL veskFSGetBaseDir(char* dest, uint32_t length) {
  return CopyFolder(dest, length, [](PathString& folder) { return ProgramFolder(folder); });
}

VESKFS_API uint32_t VESKFS_CALL veskfsGetVersion(void) {
  return (uint32_t{VESKFS_VERSION_MAJOR} << 16) | (uint32_t{VESKFS_VERSION_MINOR} << 8) |
         uint32_t{VESKFS_VERSION_PATCH};
}

}  // extern "C"
