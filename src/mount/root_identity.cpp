#include "mount/root_identity.h"

#include <algorithm>

#include "os/os_path.h"

namespace veskfs {
namespace {

// Takes the last component off path: "a/b/c" and "a/b/c/" give "a/b" (without
// its '/', so that a file there is asked about as the file it is: an archive
// root), "/a" gives "/", "C:/a" gives "C:/", "a" gives "." (the current
// directory), "C:a" gives "C:" (the drive's). False when nothing is above:
// "/", "C:/", "C:", ".", or a text made of slashes.
bool TakeLastComponent(PathString& path) {
  const size_t drive = platform::DriveNameLength(path.c_str());
  size_t end = path.size();
  while (end > drive && path[end - 1] == '/') --end;
  if (end == drive) return false;
  const size_t cut = path.rfind('/', end - 1);
  PathString above = cut == PathString::npos ? (drive != 0 ? path.substr(0, drive) : ".")
                     : cut == drive          ? path.substr(0, cut + 1)
                                             : path.substr(0, cut);
  if (above == path) return false;
  path.swap(above);
  return true;
}

struct Search {
  const std::vector<platform::EntryIdentity>* roots;
  bool found = false;
};

bool IsARoot(const platform::EntryIdentity& identity, void* context) {
  auto* search = static_cast<Search*>(context);
  const auto& roots = *search->roots;
  search->found = std::find(roots.begin(), roots.end(), identity) != roots.end();
  return search->found;
}

}  // namespace

bool LearnIdentity(const PathString& systemPath, platform::EntryIdentity* identity) {
  OsString osPath;
  Utf8ToOs(systemPath.c_str(), systemPath.size(), osPath);
  if (osPath.empty()) return Fail(ErrorCode::kBadName, false);
  const ErrorCode learnt = platform::Calls().entryIdentity(osPath.c_str(), identity);
  return learnt == ErrorCode::kNone || Fail(learnt, false);
}

bool InOrUnderAny(std::string_view path, const std::vector<platform::EntryIdentity>& roots,
                  ErrorCode* reason) {
  *reason = ErrorCode::kNone;
  Search search{&roots};
  PathString at(path);
  OsString osPath;
  for (;;) {
    Utf8ToOs(at.c_str(), at.size(), osPath);
    // A text the OS cannot be given names nothing the OS could make.
    if (osPath.empty()) return false;
    const ErrorCode walked = platform::Calls().walkUpIdentities(osPath.c_str(), IsARoot, &search);
    if (walked == ErrorCode::kNone) return search.found;
    const bool missing = walked == ErrorCode::kNotFound || walked == ErrorCode::kNotADirectory;
    if (!missing || !TakeLastComponent(at)) {
      *reason = walked;
      return false;
    }
  }
}

}  // namespace veskfs
