// The exported changes to a mount's tree: removing, renaming, making a
// directory with its parents, each by vesk path.
#include "api/export_guard.h"
#include "core/error.h"
#include "core/text.h"
#include "mount/tree_changes.h"
#include "veskfs.h"

using namespace veskfs;

extern "C" {

VESKFS_API veskfsBool VESKFS_CALL veskFSRemove(const char* veskPath) {
  if (!HasText(veskPath)) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText text(veskPath);
    return RemoveVeskPath(text.view()) ? 1 : 0;
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSRename(const char* from, const char* to) {
  if (!HasText(from) || !HasText(to)) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText source(from);
    const NormalizedText target(to);
    return RenameVeskPath(source.view(), target.view()) ? 1 : 0;
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSMakeDirectory(const char* veskPath) {
  if (!HasText(veskPath)) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText text(veskPath);
    return MakeVeskDirectory(text.view()) ? 1 : 0;
  });
}

}  // extern "C"
