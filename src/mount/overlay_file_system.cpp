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

// How a path of the name meets one root.
enum class Reach {
  kInside,     // at or below the root's top: the path inside it was worked out
  kOnTheWay,   // a directory above the root's mount point, held by the name
  kElsewhere,  // beside the mount point: the root holds nothing there
  kRefused,    // below the top, but the root's rules refuse it (confined)
};

// Where path meets root, with inRoot set for kInside and *next (when asked)
// to the component of the mount point below path for kOnTheWay. The mount
// point is matched as text, exactly: "textures/hd" names the root's top as
// "textures/hd/" does.
Reach ReachOf(const MountRoot& root, std::string_view path, PathString& inRoot,
              std::string_view* next = nullptr) {
  const std::string_view point = root.mountPoint;
  if (path.substr(0, point.size()) == point)
    return PathInRoot(root, path.substr(point.size()), inRoot) ? Reach::kInside : Reach::kRefused;
  const bool slashed = path.empty() || path.back() == '/';
  if (!slashed && path.size() + 1 == point.size() && point.substr(0, path.size()) == path)
    return PathInRoot(root, "", inRoot) ? Reach::kInside : Reach::kRefused;
  const size_t directory = path.size() + (slashed ? 0 : 1);  // path with its '/'
  if (directory >= point.size() || point.substr(0, path.size()) != path ||
      (directory != 0 && point[directory - 1] != '/'))
    return Reach::kElsewhere;
  if (next != nullptr) {
    const std::string_view below = point.substr(directory);
    *next = below.substr(0, below.find('/'));
  }
  return Reach::kOnTheWay;
}

// The reaches of one path in the roots met so far: whether one holds it (at
// or below its top, or on the way to its point) and whether one refused it.
struct Reaches {
  bool held = false;
  bool refused = false;

  Reach Of(const MountRoot& root, std::string_view path, PathString& inRoot,
           std::string_view* next = nullptr) {
    const Reach reach = ReachOf(root, path, inRoot, next);
    refused = refused || reach == Reach::kRefused;
    held = held || reach == Reach::kInside || reach == Reach::kOnTheWay;
    return reach;
  }
  // Why nothing was found when no root holds the path: the reason an open
  // gives for a refused path, else none has it.
  ErrorCode Unheld() const { return refused ? ErrorCode::kPermissionDenied : ErrorCode::kNotFound; }
};

// A directory on the way to root's mount point, as stat and listings tell of
// it: the time of the root's top where it can be had, read-only with the root.
FileInfo OnTheWayInfo(const MountRoot& root) {
  const ErrorOnEntry entry;  // a top that cannot be asked still gives a directory
  FileInfo info;
  if (!root.fs->Stat("", &info)) info = FileInfo();
  entry.Restore();
  info.type = FileType::kDirectory;
  info.size = 0;
  info.flags = root.readOnly() ? kInfoReadOnly : 0;
  return info;
}

// Where names differ by case (in an archive on every OS); elsewhere the file
// system already ignores it.
bool LooksUpWithoutCase(const MountRoot& root) {
  return (platform::kNamesDifferByCase || root.archive) && root.caseInsensitive();
}

IFile* OpenIn(const MountRoot& root, const PathString& inRoot, const OpenMode& mode) {
  if (inRoot.empty()) return Fail(ErrorCode::kIsADirectory, nullptr);  // the root itself
  if (!LooksUpWithoutCase(root)) return root.fs->OpenFile(inRoot.c_str(), mode);
  const ErrorOnEntry entry;  // the lookup tries spellings that are not there
  PathString spelt;
  if (mode.writes()) {
    // Before anything is made: a new file goes inside the directories that
    // exist under another spelling, and keeps the host's own spelling itself.
    ResolveCase(*root.fs, root.listings.get(), inRoot, spelt);
    return entry.Kept(root.fs->OpenFile(spelt.c_str(), mode));
  }
  if (IFile* file = root.fs->OpenFile(inRoot.c_str(), mode)) return file;
  // The open as written has failed: the whole path need not be asked again.
  if (!ResolveCase(*root.fs, root.listings.get(), inRoot, spelt, false) || spelt == inRoot)
    return nullptr;
  return entry.Kept(root.fs->OpenFile(spelt.c_str(), mode));
}

}  // namespace

OverlayFileSystem::OverlayFileSystem(MountRoot first) {
  roots_.push_back(std::move(first));
}

void OverlayFileSystem::AddRoot(MountRoot root, bool inFront) {
  roots_.insert(inFront ? roots_.begin() : roots_.end(), std::move(root));
}

void OverlayFileSystem::RemoveRoot(size_t index) {
  roots_.erase(roots_.begin() + static_cast<std::ptrdiff_t>(index));
}

EntryKind OverlayFileSystem::KindIn(MountRoot& root, const PathString& inRoot, PathString& found) {
  found = inRoot;
  if (LooksUpWithoutCase(root) && !ResolveCase(*root.fs, root.listings.get(), inRoot, found))
    return EntryKind::kNone;
  return KindOf(*root.fs, found.c_str());
}

bool OverlayFileSystem::Find(std::string_view path, RootChoice* held, RootChoice* fallback) {
  const ErrorOnEntry entry;  // roots without the path, and case lookups, fail on the way
  Reaches reaches;
  bool asked = false;  // a root was asked whether it has the path
  PathString candidate, found;
  for (MountRoot& each : roots_) {
    const Reach reach = reaches.Of(each, path, candidate);
    if (reach == Reach::kElsewhere) continue;
    if (reach == Reach::kOnTheWay) {
      held->root = &each;
      held->inRoot.clear();  // the directory stands for the root's top
      return entry.Kept(true);
    }
    if (reach == Reach::kRefused) continue;
    // Opening checks the links itself; a translation is only text, checked here.
    if (!KeepsLinkRules(each, candidate)) {
      reaches.refused = true;
      continue;
    }
    if (fallback != nullptr && roots_.size() == 1) {
      // The only root is the answer wherever the path is; only its spelling
      // may need looking up.
      found = candidate;
      if (LooksUpWithoutCase(each)) {
        ResolveCase(*each.fs, each.listings.get(), candidate, found);
        // The spelling found leads out.
        if (!KeepsLinkRules(each, found)) return Fail(ErrorCode::kPermissionDenied, false);
      }
      fallback->root = &each;
      fallback->inRoot.swap(found);
      return entry.Kept(true);
    }
    asked = true;
    if (KindIn(each, candidate, found) != EntryKind::kNone) {
      held->root = &each;
      held->inRoot.swap(found);
      return entry.Kept(true);
    }
    // The first root that may hold the path, replaced once by the first
    // writable one.
    if (fallback != nullptr &&
        (fallback->root == nullptr || (fallback->root->readOnly() && !each.readOnly()))) {
      fallback->root = &each;
      fallback->inRoot = found;
    }
  }
  if (fallback != nullptr && fallback->root != nullptr) return entry.Kept(true);
  // Refused: only when no root could even be asked.
  return Fail(!asked && reaches.refused ? ErrorCode::kPermissionDenied : ErrorCode::kNotFound,
              false);
}

bool OverlayFileSystem::ReadingRoot(std::string_view path, RootChoice* choice) {
  return Find(path, choice, nullptr);
}

bool OverlayFileSystem::WritingRoot(std::string_view path, RootChoice* choice) {
  for (MountRoot& each : roots_) {
    if (each.readOnly()) continue;
    const Reach reach = ReachOf(each, path, choice->inRoot);
    if (reach == Reach::kElsewhere || reach == Reach::kOnTheWay) continue;
    if (reach == Reach::kRefused) return Fail(ErrorCode::kPermissionDenied, false);
    choice->root = &each;
    return true;
  }
  return Fail(ErrorCode::kReadOnlyFileSystem, false);
}

bool OverlayFileSystem::Translate(std::string_view path, const MountRoot** root,
                                  std::string_view* inRoot, PathString& storage) {
  if (PassesThrough()) {
    *root = &roots_.front();
    *inRoot = path;
    return true;
  }
  RootChoice held, fallback;
  if (!Find(path, &held, &fallback)) return false;
  RootChoice& answer = held.root != nullptr ? held : fallback;
  *root = answer.root;
  storage.swap(answer.inRoot);
  *inRoot = storage;
  return true;
}

IFile* OverlayFileSystem::CreateFile(const char* path, int32_t mode) {
  if (PassesThrough()) return roots_.front().fs->CreateFile(path, mode);
  OpenMode decoded;
  if (!DecodeOpenMode(mode, &decoded)) return Fail(ErrorCode::kBadArgument, nullptr);
  return OpenDecoded(path, decoded);
}

IFile* OverlayFileSystem::OpenFile(const char* path, const OpenMode& mode) {
  if (PassesThrough()) return roots_.front().fs->OpenFile(path, mode);
  return OpenDecoded(path, mode);
}

IFile* OverlayFileSystem::OpenDecoded(const char* path, const OpenMode& mode) {
  RootChoice choice;
  if (mode.writes()) {
    if (!WritingRoot(path, &choice)) return nullptr;  // WritingRoot said why
    return OpenIn(*choice.root, choice.inRoot, mode);
  }
  const ErrorOnEntry entry;  // the roots before the one that has the file fail
  Reaches reaches;
  bool directory = false;  // on the way to a mount point
  for (const MountRoot& root : roots_) {
    const Reach reach = reaches.Of(root, path, choice.inRoot);
    directory = directory || reach == Reach::kOnTheWay;
    if (reach != Reach::kInside) continue;
    if (IFile* file = OpenIn(root, choice.inRoot, mode)) return entry.Kept(file);
  }
  if (directory) return Fail(ErrorCode::kIsADirectory, nullptr);
  if (!reaches.held) return Fail(reaches.Unheld(), nullptr);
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
  Reaches reaches;
  ErrorCode reason = ErrorCode::kNotFound;
  PathString inRoot, directory;
  for (MountRoot& root : roots_) {
    std::string_view next;
    const Reach reach = reaches.Of(root, path, inRoot, &next);
    if (reach == Reach::kElsewhere || reach == Reach::kRefused) continue;
    if (reach == Reach::kOnTheWay) {
      // The next directory on the way, beside what the other roots hold.
      listing->AddDirectory(next, OnTheWayInfo(root));
      listed = true;
      continue;
    }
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
  if (!reaches.held) return Fail(reaches.Unheld(), nullptr);
  if (!listed) return Fail(reason == ErrorCode::kNone ? ErrorCode::kNotFound : reason, nullptr);
  entry.Restore();
  return listing.release();
}

bool OverlayFileSystem::Stat(const char* path, FileInfo* info) {
  if (PassesThrough()) return roots_.front().fs->Stat(path, info);
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  const ErrorOnEntry entry;  // roots passed over may fail on the way
  PathString inRoot, found;
  Reaches reaches;
  ErrorCode unanswered = ErrorCode::kNone;  // why the first root that could not say failed
  for (MountRoot& root : roots_) {
    const Reach reach = reaches.Of(root, path, inRoot);
    if (reach == Reach::kElsewhere || reach == Reach::kRefused) continue;
    if (reach == Reach::kOnTheWay) {
      *info = OnTheWayInfo(root);
      return entry.Kept(true);
    }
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
  if (!reaches.held && reaches.refused) return Fail(ErrorCode::kPermissionDenied, false);
  // No root has it, and one could not say whether it has: that root's reason.
  if (unanswered != ErrorCode::kNone) return Fail(unanswered, false);
  *info = FileInfo();
  return entry.Kept(true);
}

}  // namespace veskfs
