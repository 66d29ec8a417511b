#include "mount/case_lookup.h"

#include <memory>

#include "core/path.h"
#include "mount/entry_kind.h"

namespace veskfs {
namespace {

// The entry of directory (a path ending in '/', or "" for the root) that folds
// like name, of the kind wanted; empty when there is none.
PathString FindFolded(IFileSystem& fs, CaseListings* listings, const PathString& directory,
                      std::string_view name, bool directoryOnly) {
  PathString best;
  if (listings != nullptr && listings->Find(fs, directory, name, directoryOnly, best)) return best;
  std::unique_ptr<IFileEnum> entries(fs.CreateEnum(directory.c_str()));
  if (!entries) return best;
  const std::u32string wanted = FoldName(name);
  while (entries->MoveNext()) {
    if (directoryOnly && !entries->IsDirectory()) continue;
    char* raw = nullptr;
    if (!entries->GetName(&raw)) continue;
    std::unique_ptr<char[]> entry(raw);
    const std::string_view candidate(entry.get());
    if (candidate.size() == 0) continue;
    if (!best.empty() && candidate.compare(best) >= 0) continue;
    if (FoldName(candidate) == wanted) best.assign(candidate);
  }
  return best;
}

}  // namespace

bool ResolveCase(IFileSystem& fs, CaseListings* listings, std::string_view path, PathString& out) {
  out.assign(path);
  if (KindOf(fs, out.c_str()) != EntryKind::kNone) return true;
  out.clear();
  out.reserve(path.size());
  for (PathComponents parts(path); parts.Next();) {
    const std::string_view part = parts.part();
    const size_t before = out.size();
    out.append(part);
    if (!part.empty() && !IsDotOrDotDot(part)) {
      const EntryKind kind = KindOf(fs, out.c_str());
      if (kind == EntryKind::kNone || (!parts.last() && kind != EntryKind::kDirectory)) {
        const PathString directory = out.substr(0, before);
        const PathString found = FindFolded(fs, listings, directory, part, !parts.last());
        if (found.empty()) {
          out.append(parts.rest());  // the rest as written
          return false;
        }
        out.resize(before);
        out.append(found);
      }
    }
    if (!parts.last()) out.push_back('/');
  }
  return true;
}

}  // namespace veskfs
