// Enumeration by vesk path: a directory of a mount, walked with the handle
// functions of every enumeration, with vesk paths for full names.
#include <memory>
#include <string_view>

#include "api/export_guard.h"
#include "api/handles.h"
#include "core/error.h"
#include "mount/mount_table.h"

using namespace veskfs;

extern "C" {

VESKFS_API veskfsEnumHandle* VESKFS_CALL veskFSCreateEnum(const char* veskPath) {
  if (!HasText(veskPath)) return Fail<veskfsEnumHandle*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<veskfsEnumHandle*>(nullptr, [&]() -> veskfsEnumHandle* {
    const NormalizedText text(veskPath);
    // The path names a directory, with or without its '/'; the names listed
    // carry the vesk path in front of them, the default mount's name included.
    PathString named(text.view());
    if (named.find(':') == PathString::npos) named.insert(0, kDefaultMount);
    if (named.back() != '/' && named.back() != ':') named.push_back('/');
    auto record = std::make_unique<veskfsHandle>();
    std::unique_ptr<IFileEnum> entries;
    {
      const VeskPathLookup lookup(named);
      if (lookup.entry() == nullptr) return nullptr;
      entries.reset(lookup.entry()->backend->CreateNamedEnum(lookup.rest().data(), named));
    }
    if (!entries) return nullptr;
    record->enumerator = entries.release();
    return record.release();
  });
}

}  // extern "C"
