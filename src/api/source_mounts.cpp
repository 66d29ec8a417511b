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
#include "veskfs.h"

using namespace veskfs;

namespace {

constexpr uint32_t kMountFlags = VESKFS_MOUNT_APPEND | kRootFlags;

// name, normalised, when it is a mount name (it has a ':'); false, with bad
// argument, when not.
bool MountName(const char* name, PathString* copy) {
  *copy = NormalizedCopy(name);
  return copy->find(':') != PathString::npos || Fail(ErrorCode::kBadArgument, false);
}

// Mounts the archive source holds under name (a mount name). Until the mount
// is made the source belongs to the call alone, and on any failure, out of
// memory included, the host keeps its memory or stub, never handed back.
template <typename Source>
veskfsBool MountSource(const PathString& name, uint32_t flags,
                       const std::shared_ptr<Source>& source) {
  bool mounted = false;
  struct LeaveUnlessMounted {
    Source& source;
    const bool& mounted;
    ~LeaveUnlessMounted() {
      if (!mounted) source.LeaveToHost();
    }
  } leave{*source, mounted};
  // AddMount says why when it fails.
  mounted = AddMount(name, flags, [&](MountRoot* root) {
              return OpenSourceRoot(source, name, root);
            }) == MountResult::kMounted;
  return mounted ? 1 : 0;
}

}  // namespace

extern "C" {

VESKFS_API veskfsBool VESKFS_CALL
veskFSMountMemory(const char* name, const void* data, uint64_t size, uint32_t flags,
                  void(VESKFS_CALL* release)(void* data, void* context), void* context) {
  // Memory is addressed by a size_t: more than it carries is no memory.
  if (!HasText(name) || data == nullptr || (flags & ~kMountFlags) != 0 ||
      static_cast<uint64_t>(static_cast<size_t>(size)) != size)
    return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    PathString nameCopy;
    if (!MountName(name, &nameCopy)) return 0;
    return MountSource(nameCopy, flags,
                       std::make_shared<MemorySource>(data, size, release, context));
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSMountStub(const char* name, StreamStub* source,
                                                  uint32_t flags) {
  if (!HasText(name) || source == nullptr || (flags & ~kMountFlags) != 0)
    return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    PathString nameCopy;
    if (!MountName(name, &nameCopy)) return 0;
    const std::shared_ptr<StubSource> stub = StubSource::Take(source, GiveBackStub);
    if (!stub) return 0;  // Take said why
    return MountSource(nameCopy, flags, stub);
  });
}

}  // extern "C"
