#include "mount/overlay_file_system.h"

#include <memory>

#include "core/error.h"
#include "core/file_info.h"
#include "core/open_mode.h"
#include "mount/case_lookup.h"
#include "mount/confined_path.h"
#include "mount/entry_kind.h"
#include "mount/union_enum.h"
#include "os/os.h"

namespace veskfs {
namespace {

// The path inside root that path names: a confined root's worked-out form.
// False when the root refuses it.
bool PathInRoot(const MountRoot& root, std::string_view path, PathString& out) {
  if (root.confined()) return ConfinePath(path, out);
  out.assign(path);
  return true;
}

// Where names differ by case (in an archive on every OS); elsewhere the file
// system already ignores it.
bool LooksUpWithoutCase(const MountRoot& root) {
  return (platform::kNamesDifferByCase || root.archive) && root.caseInsensitive();
}

IFile* OpenIn(const MountRoot& root, const PathString& inRoot, int32_t mode, bool writes) {
  if (inRoot.empty()) return Fail(ErrorCode::kIsADirectory, nullptr);  // the root itself
  if (!LooksUpWithoutCase(root)) return root.fs->CreateFile(inRoot.c_str(), mode);
  const ErrorOnEntry entry;  // the lookup tries spellings that are not there
  PathString spelt;
  if (writes) {
    // Before anything is made: a new file goes inside the directories that
    // exist under another spelling, and keeps the host's own spelling itself.
    ResolveCase(*root.fs, root.listings.get(), inRoot, spelt);
    return entry.Kept(root.fs->CreateFile(spelt.c_str(), mode));
  }
  if (IFile* file = root.fs->CreateFile(inRoot.c_str(), mode)) return file;
  // The open as written has failed: the whole path need not be asked again.
  if (!ResolveCase(*root.fs, root.listings.get(), inRoot, spelt, false) || spelt == inRoot)
    return nullptr;
  return entry.Kept(root.fs->CreateFile(spelt.c_str(), mode));
}

}  // namespace

OverlayFileSystem::OverlayFileSystem(MountRoot first) {
  roots_.push_back(std::move(first));
}

void OverlayFileSystem::AddRoot(MountRoot root) {
  roots_.push_back(std::move(root));
}

MountRoot* OverlayFileSystem::FirstWritable() {
  for (MountRoot& root : roots_) {
    if (!root.readOnly()) return &root;
  }
  return nullptr;
}

const MountRoot* OverlayFileSystem::WritingRoot(std::string_view path, PathString& inRoot) {
  const MountRoot* root = FirstWritable();
  if (root == nullptr) return Fail(ErrorCode::kReadOnlyFileSystem, nullptr);
  if (!PathInRoot(*root, path, inRoot)) return Fail(ErrorCode::kPermissionDenied, nullptr);
  return root;
}

EntryKind OverlayFileSystem::KindIn(MountRoot& root, const PathString& inRoot, PathString& found) {
  found = inRoot;
  if (LooksUpWithoutCase(root) && !ResolveCase(*root.fs, root.listings.get(), inRoot, found))
    return EntryKind::kNone;
  return KindOf(*root.fs, found.c_str());
}

bool OverlayFileSystem::Translate(std::string_view path, const MountRoot** root,
                                  std::string_view* inRoot, PathString& storage) {
  if (PassesThrough()) {
    *root = &roots_.front();
    *inRoot = path;
    return true;
  }
  const ErrorOnEntry entry;  // roots without the path, and case lookups, fail on the way
  const MountRoot* writable = nullptr;
  const MountRoot* any = nullptr;
  PathString writablePath, anyPath, candidate, found;
  for (MountRoot& each : roots_) {
    // Opening checks the links itself; a translation is only text, checked here.
    if (!PathInRoot(each, path, candidate) || !KeepsLinkRules(each, candidate)) continue;
    if (roots_.size() == 1) {
      // The only root is the answer wherever the path is; only its spelling
      // may need looking up.
      if (LooksUpWithoutCase(each)) {
        ResolveCase(*each.fs, each.listings.get(), candidate, found);
        if (!KeepsLinkRules(each, found)) return false;  // the spelling found leads out
      }
      *root = &each;
      storage = LooksUpWithoutCase(each) ? found : candidate;
      *inRoot = storage;
      return entry.Kept(true);
    }
    if (KindIn(each, candidate, found) != EntryKind::kNone) {
      *root = &each;
      storage = found;
      *inRoot = storage;
      return entry.Kept(true);
    }
    if (any == nullptr) any = &each, anyPath = found;
    if (writable == nullptr && !each.readOnly()) writable = &each, writablePath = found;
  }
  if (any == nullptr) return false;
  *root = writable != nullptr ? writable : any;
  storage = writable != nullptr ? writablePath : anyPath;
  *inRoot = storage;
  return entry.Kept(true);
}

IFile* OverlayFileSystem::CreateFile(const char* path, int32_t mode) {
  if (PassesThrough()) return roots_.front().fs->CreateFile(path, mode);
  OpenMode decoded;
  if (!DecodeOpenMode(mode, &decoded)) return Fail(ErrorCode::kBadArgument, nullptr);
  PathString inRoot;
  if (decoded.writes()) {
    const MountRoot* root = WritingRoot(path, inRoot);
    return root == nullptr ? nullptr : OpenIn(*root, inRoot, mode, true);
  }
  const ErrorOnEntry entry;  // the roots before the one that has the file fail
  bool refused = true;
  for (const MountRoot& root : roots_) {
    if (!PathInRoot(root, path, inRoot)) continue;
    refused = false;
    if (IFile* file = OpenIn(root, inRoot, mode, false)) return entry.Kept(file);
  }
  if (refused) return Fail(ErrorCode::kPermissionDenied, nullptr);
  return nullptr;  // the last root's reason stands
}

IFileEnum* OverlayFileSystem::CreateNamedEnum(const char* path, std::string_view fullPrefix) {
  // Where names match in any case (the system's rule, or a root's flag), two
  // roots' spellings of one name are one entry.
  bool foldCase = !platform::kNamesDifferByCase;
  for (const MountRoot& root : roots_) foldCase = foldCase || root.caseInsensitive();
  auto listing = std::make_unique<UnionEnum>(fullPrefix, foldCase);
  const ErrorOnEntry entry;  // roots without the directory fail on the way
  bool listed = false;
  bool refused = true;
  ErrorCode reason = ErrorCode::kNotFound;
  PathString inRoot, directory;
  for (MountRoot& root : roots_) {
    if (!PathInRoot(root, path, inRoot)) continue;
    refused = false;
    if (LooksUpWithoutCase(root)) {
      // The directory part is looked up; a start of names after it (a path
      // without a trailing '/') keeps its spelling.
      const size_t slash = inRoot.rfind('/');
      if (slash != PathString::npos) {
        ResolveCase(*root.fs, root.listings.get(), std::string_view(inRoot).substr(0, slash + 1),
                    directory);
        inRoot.replace(0, slash + 1, directory);
      }
    }
    std::unique_ptr<IFileEnum> entries(root.fs->CreateEnum(inRoot.c_str()));
    if (!entries) {
      // A root where the path is something else (a file) says more than one
      // where it is missing.
      if (reason == ErrorCode::kNotFound) reason = LastError();
      continue;
    }
    listed = true;
    listing->Add(*entries, root.readOnly());
  }
  // Every root refusing the path is the reason an open of it gives.
  if (refused) return Fail(ErrorCode::kPermissionDenied, nullptr);
  if (!listed) return Fail(reason == ErrorCode::kNone ? ErrorCode::kNotFound : reason, nullptr);
  entry.Restore();
  return listing.release();
}

bool OverlayFileSystem::Stat(const char* path, FileInfo* info) {
  if (PassesThrough()) return roots_.front().fs->Stat(path, info);
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  const ErrorOnEntry entry;  // roots passed over may fail on the way
  PathString inRoot, found;
  bool refused = true;
  ErrorCode unanswered = ErrorCode::kNone;  // why the first root that could not say failed
  for (MountRoot& root : roots_) {
    if (!PathInRoot(root, path, inRoot)) continue;
    refused = false;
    found = inRoot;
    if (LooksUpWithoutCase(root)) ResolveCase(*root.fs, root.listings.get(), inRoot, found);
    FileInfo result;
    if (!root.fs->Stat(found.c_str(), &result)) {
      // As reading does, a root that cannot be asked (its directory may not
      // be entered) is passed over: a later root may have the entry.
      if (unanswered == ErrorCode::kNone) unanswered = LastError();
      continue;
    }
    if (result.type == FileType::kMissing) continue;
    if (root.readOnly()) result.flags |= kInfoReadOnly;
    *info = result;
    return entry.Kept(true);
  }
  if (refused) return Fail(ErrorCode::kPermissionDenied, false);
  // No root has it, and one could not say whether it has: that root's reason.
  if (unanswered != ErrorCode::kNone) return Fail(unanswered, false);
  *info = FileInfo();
  return entry.Kept(true);
}

}  // namespace veskfs
