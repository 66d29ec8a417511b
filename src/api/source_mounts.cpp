// The mounts of an archive that is no file of the system: one held in memory
// (veskFSMountMemory) and one read through a host's stream stub
// (veskFSMountStub). Each mounts a byte source; the host's memory or stub is
// handed back when the last reader of the source is gone, and never when the
// mount fails.
#include <cstdint>
#include <memory>

#include "api/export_guard.h"
#include "api/handles.h"
#include "core/error.h"
#include "core/text.h"
#include "fs/byte_source.h"
#include "fs/stub_source.h"
#include "mount/mount_root.h"
#include "mount/mount_table.h"
#include "mount/mount_target.h"
#include "veskfs.h"

using namespace veskfs;

namespace {

// Mounts the archive source holds at target ("name:" or "name:point/", as
// veskFSMount takes it). Until the mount
// is made the source belongs to the call alone, and on any failure, out of
// memory included, the host keeps its memory or stub, never handed back.
template <typename Source>
veskfsBool MountSource(const char* target, uint32_t flags, const std::shared_ptr<Source>& source) {
  bool mounted = false;
  struct LeaveUnlessMounted {
    Source& source;
    const bool& mounted;
    ~LeaveUnlessMounted() {
      if (!mounted) source.LeaveToHost();
    }
  } leave{*source, mounted};
  const NormalizedText text(target);
  PathString name, point;
  if (!SplitMountTarget(text.view(), name, point)) return 0;
  // AddMount says why when it fails.
  mounted = AddMount(
                name, flags, [&](MountRoot* root) { return OpenSourceRoot(source, name, root); },
                point) == MountResult::kMounted;
  return mounted ? 1 : 0;
}

}  // namespace

extern "C" {

VESKFS_API veskfsBool VESKFS_CALL
veskFSMountMemory(const char* name, const void* data, uint64_t size, uint32_t flags,
                  void(VESKFS_CALL* release)(void* data, void* context), void* context) {
  // Memory is addressed by a size_t: more than it carries is no memory.
  if (!HasText(name) || data == nullptr || static_cast<uint64_t>(static_cast<size_t>(size)) != size)
    return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
  if (!CheckMountFlags(flags)) return 0;
  return Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    return MountSource(name, flags, std::make_shared<MemorySource>(data, size, release, context));
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSMountStub(const char* name, StreamStub* source,
                                                  uint32_t flags) {
  if (!HasText(name) || source == nullptr) return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
  if (!CheckMountFlags(flags)) return 0;
  return Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    const std::shared_ptr<StubSource> stub = StubSource::Take(source, GiveBackStub);
    if (!stub) return 0;  // Take said why
    return MountSource(name, flags, stub);
  });
}

}  // extern "C"
