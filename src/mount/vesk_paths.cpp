/*
 * Selects the mount for a path, asks its backend, and copies any resulting path out through
 * CopyPieces. Directory creation bypasses the mounts and goes to the OS once the read-only roots
 * have been checked.
 */
#include "mount/vesk_paths.h"

#include <mutex>
#include <shared_mutex>

#include "core/error.h"
#include "core/text.h"
#include "mount/copy_pieces.h"
#include "mount/mount_table.h"
#include "mount/translation_cache.h"
#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {

// Nothing remembered for veskPath: the mount is looked up under the lock.
uint32_t TranslateVeskPathAfresh(const char* veskPath, char* dest, uint32_t length) {
  std::string_view rest, inRoot;
  const NormalizedText text(veskPath);
  // Held until return, because root's path is still read by CopyPieces at the end and the
  // generation must match the table that gave it.
  std::shared_lock<TableLock> lock(MountTableLock());
  PathString storage;
  const MountRoot* root = nullptr;
  const MountEntry* entry = SelectMount(FindMountTable(), text.view(), &rest);
  if (entry == nullptr) {
    SetError(ErrorCode::kNotMounted);
  } else if (!entry->backend->Translate(rest, &root, &inRoot, storage)) {
    root = nullptr;  // Translate said why
  } else if (entry->backend->PassesThrough()) {
    // Only the part before rest is the key: "app:a/b" with rest "a/b" remembers "app:", which then
    // serves other paths of that mount.
    RememberTranslation(MountTableGeneration(), text.view().substr(0, text.size() - rest.size()),
                        root->systemPath);
  }
  const std::string_view pieces[] = {root ? std::string_view(root->systemPath) : "",
                                     root ? "/" : "", root ? inRoot : ""};
  return CopyPieces(pieces, dest, length);
}

bool StatVeskPath(std::string_view text, FileInfo* found) {
  const VeskPathLookup lookup(text);
  // The backend gets a bare pointer without a length, so the NUL after text is what ends the path.
  return lookup.entry() != nullptr && lookup.entry()->backend->Stat(lookup.rest().data(), found);
}

uint32_t WhichRoot(std::string_view text, char* dest, uint32_t length) {
  const VeskPathLookup lookup(text);
  RootChoice choice;
  if (lookup.entry() == nullptr || !lookup.entry()->backend->ReadingRoot(lookup.rest(), &choice))
    return 0;  // the lookup or ReadingRoot said why
  const std::string_view pieces[] = {choice.root->systemPath};
  return CopyPieces(pieces, dest, length);
}

bool CreateSystemDirectory(std::string_view text) {
  const ErrorCode refused = ReadOnlyRootRefusal(text);
  if (refused != ErrorCode::kNone) return Fail(refused, false);
  OsString osPath;
  Utf8ToOs(text.data(), text.size(), osPath);
  const ErrorCode made = platform::Calls().createDirectory(osPath.c_str());
  if (made == ErrorCode::kNone) return true;
  // A name that does not convert leaves osPath empty, so kBadName replaces the OS's reason for
  // refusing an empty path.
  if (osPath.empty()) return Fail(ErrorCode::kBadName, false);
  return Fail(made, false);
}

}  // namespace veskfs
