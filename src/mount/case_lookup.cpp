#include "mount/case_lookup.h"

#include <memory>

#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {
namespace {

enum class Kind { kNone, kFile, kDirectory };

Kind KindOf(IFileSystem& fs, const PathString& path) {
  uint8_t exists = 0;
  if (fs.IsDirectoryExist(path.c_str(), &exists) && exists) return Kind::kDirectory;
  exists = 0;
  if (fs.IsFileExist(path.c_str(), &exists) && exists) return Kind::kFile;
  return Kind::kNone;
}

// The entry of directory (a path ending in '/', or "" for the root) that folds
// like name, of the kind wanted; empty when there is none.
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
    if (!best.empty() && candidate.compare(best) >= 0) continue;
    if (FoldName(candidate) == wanted) best.assign(candidate);
  }
  return best;
}

}  // namespace

std::u32string FoldName(std::string_view name) {
  WideString wide;
  Utf8ToWide(name.data(), name.size(), wide);
  std::u32string folded;
  folded.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t unit = wide[i];
    if (i + 1 < wide.size() && IsSurrogatePair(wide[i], wide[i + 1])) {
      unit = JoinSurrogates(wide[i], wide[i + 1]);
      ++i;
    }
    folded.push_back(static_cast<char32_t>(platform::FoldCase(unit)));
  }
  return folded;
}

bool ResolveCase(IFileSystem& fs, std::string_view path, PathString& out) {
  out.assign(path);
  if (KindOf(fs, out) != Kind::kNone) return true;
  out.clear();
  out.reserve(path.size());
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    const bool last = end == std::string_view::npos;
    if (last) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    const size_t before = out.size();
    out.append(part);
    if (!part.empty() && part != "." && part != "..") {
      const Kind kind = KindOf(fs, out);
      if (kind == Kind::kNone || (!last && kind != Kind::kDirectory)) {
        const PathString directory = out.substr(0, before);
        const PathString found = FindFolded(fs, directory, part, !last);
        if (found.empty()) {
          out.append(path.substr(end));  // the rest as written
          return false;
        }
        out.resize(before);
        out.append(found);
      }
    }
    if (last) break;
    out.push_back('/');
    start = end + 1;
  }
  return true;
}

}  // namespace veskfs
