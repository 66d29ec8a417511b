#include "mount/case_lookup.h"

#include <memory>

#include "core/path.h"
#include "mount/entry_kind.h"

namespace veskfs {
namespace {

// The entry of directory (a path ending in '/', or "" for the root) that folds
// like name, of the kind wanted, from a listing read now; empty when there is
// none.
PathString FindFolded(IFileSystem& fs, const PathString& directory, std::string_view name,
                      bool directoryOnly) {
  std::unique_ptr<IFileEnum> entries(fs.CreateEnum(directory.c_str()));
  PathString best;
  if (!entries) return best;
  const std::u32string wanted = FoldName(name);
  while (entries->MoveNext()) {
    if (directoryOnly && !entries->IsDirectory()) continue;
    char* raw = nullptr;
    if (!entries->GetName(&raw)) continue;
    std::unique_ptr<char[]> entry(raw);
    const std::string_view candidate(entry.get());
    if (candidate.size() == 0) continue;
    // Tested before folding, so larger names cost no conversion: for "readme", "README" beats
    // "ReadMe" in either listing order.
    if (!best.empty() && candidate.compare(best) >= 0) continue;
    if (FoldName(candidate) == wanted) best.assign(candidate);
  }
  return best;
}

// Where name, in directory, is found: as written (written is directory
// followed by name), under another spelling (found), or not at all.
CaseListings::Answer Look(IFileSystem& fs, CaseListings* listings, const PathString& directory,
                          const PathString& written, std::string_view name, bool directoryOnly,
                          PathString& found) {
  using Answer = CaseListings::Answer;
  if (listings != nullptr) {
    const Answer answer = listings->Find(fs, directory, name, directoryOnly, found);
    if (answer != Answer::kUnanswered) return answer;
  }
  const EntryKind kind = KindOf(fs, written.c_str());
  if (kind == EntryKind::kDirectory || (kind == EntryKind::kFile && !directoryOnly))
    return Answer::kAsWritten;
  found = FindFolded(fs, directory, name, directoryOnly);
  return found.empty() ? Answer::kMissing : Answer::kFolded;
}

}  // namespace

bool ResolveCase(IFileSystem& fs, CaseListings* listings, std::string_view path, PathString& out,
                 bool askWhole) {
  out.assign(path);
  if (askWhole && KindOf(fs, out.c_str()) != EntryKind::kNone) return true;
  out.clear();
  out.reserve(path.size());
  PathString directory, found;
  for (PathComponents parts(path); parts.Next();) {
    const std::string_view part = parts.part();
    const size_t before = out.size();
    out.append(part);
    if (!part.empty() && !IsDotOrDotDot(part)) {
      directory.assign(out, 0, before);
      switch (Look(fs, listings, directory, out, part, !parts.last(), found)) {
        case CaseListings::Answer::kMissing:
          out.append(parts.rest());  // the rest as written
          return false;
        case CaseListings::Answer::kFolded:
          out.resize(before);
          out.append(found);
          break;
        default:
          break;
      }
    }
    if (!parts.last()) out.push_back('/');
  }
  return true;
}

}  // namespace veskfs
