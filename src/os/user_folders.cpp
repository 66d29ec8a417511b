/*
 * Builds each folder path in a local string and swaps it into the caller's only after every step
 * has worked, so a failed call leaves that string untouched.
 */
#include "os/user_folders.h"

#include "core/path.h"
#include "os/directory_path.h"
#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {
namespace {

// The units at the start of an absolute folder that name its root, which no
// directory is made for: "/" on POSIX, "C:/" on Windows.
size_t RootUnits(const OsString& folder) {
  // "C:/Users" gives drive 2 and a result of 3; "/home" gives 0 and 1.
  const size_t drive = folder.size() >= 2 && folder[1] == ':' ? 2 : 0;
  return folder.size() > drive && folder[drive] == '/' ? drive + 1 : drive;
}

}  // namespace

bool IsPlainFolderName(std::string_view text) {
  if (text.empty() || text.find_first_of("/\\:") != std::string_view::npos) return false;
  if (text.find_first_not_of(". ") == std::string_view::npos) return false;
  return !IsAliasedName(text, platform::kAliasedNames);
}

bool PreferenceFolder(std::string_view org, std::string_view app, PathString& folder) {
  // Both names are checked before any directory is made, since a separator or ".." would put the
  // folder somewhere other than two levels below the user's.
  if (!IsPlainFolderName(org) || !IsPlainFolderName(app))
    return Fail(ErrorCode::kBadArgument, false);
  PathString path;
  const ErrorCode known = platform::Calls().userDataFolder(&path);
  if (known != ErrorCode::kNone) return Fail(known, false);
  // Avoids a doubled '/' when the OS's answer already ends in one.
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(org).append(1, '/').append(app).append(1, '/');
  OsString osPath;
  Utf8ToOs(path.c_str(), path.size(), osPath);
  if (osPath.empty()) return Fail(ErrorCode::kBadName, false);
  const ErrorCode made = MakeDirectoryPath(osPath, RootUnits(osPath));
  if (made != ErrorCode::kNone) return Fail(made, false);
  folder.swap(path);
  return true;
}

bool ProgramFolder(PathString& folder) {
  PathString path;
  const ErrorCode told = platform::Calls().executablePath(&path);
  if (told != ErrorCode::kNone) return Fail(told, false);
  const size_t slash = path.rfind('/');
  if (slash == PathString::npos) return Fail(ErrorCode::kNotFound, false);
  // Keeps the slash itself: in "/opt/app/run" it is at 8, so 9 characters stay, "/opt/app/".
  path.resize(slash + 1);
  folder.swap(path);
  return true;
}

}  // namespace veskfs
