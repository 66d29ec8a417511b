// stat, resolve, mkdir and mounts: what a path is, where it leads, making one
// directory, and what is mounted.
#include <veskfs.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "mounts.h"
#include "output.h"
#include "paths.h"

namespace vesk {
namespace {

const char* TypeName(int32_t type) {
  switch (type) {
    case VESKFS_TYPE_FILE:
      return "file";
    case VESKFS_TYPE_DIRECTORY:
      return "directory";
    default:
      return "other";
  }
}

// Seconds since 1970 as ISO 8601 in UTC, "2026-12-24T06:00:00Z". The date is
// reckoned here (days to a civil date, the proleptic Gregorian calendar), the
// same on every OS and for times before 1970.
std::string IsoTime(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;  // from 0000-03-01
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

// The entry at path as the library tells it: through the mount table for a
// vesk path, through a handle on its parent directory for a system path (a
// root, or a path that ends in '/', through a handle on itself).
bool StatPath(const std::string& path, veskfsInfo* info) {
  if (IsVeskPath(path)) return veskFSStat(path.c_str(), info) != 0;
  std::string parent;
  std::string name;
  const bool split = SplitSystemPath(path, parent, name);
  const DirPtr dir = OpenSystemDirectory(split ? parent : path);
  return dir && veskfsStat(dir.get(), split ? name.c_str() : "", info) != 0;
}

int NoMount(const std::string& what, const std::string& path) {
  return FailOn(what + " " + Quoted(path), path);
}

}  // namespace

int StatCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  veskfsInfo info;
  const std::string what = "cannot stat " + Quoted(path);
  if (!StatPath(path, &info)) return FailOn(what, path);
  if (info.type == VESKFS_TYPE_MISSING) return FailOn(what, path, VESKFS_ERR_NOT_FOUND);
  Print("%s %lld %s%s%s\n", TypeName(info.type), static_cast<long long>(info.size),
        IsoTime(info.modified).c_str(), (info.flags & VESKFS_INFO_READ_ONLY) ? " read-only" : "",
        (info.flags & VESKFS_INFO_LINK) ? " link" : "");
  return kOk;
}

int ResolveCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  const std::string system = Resolve(path);
  if (system.empty()) return NoMount("cannot resolve", path);
  Print("%s\n", system.c_str());
  return kOk;
}

// -p: the missing directories above it first, top down, and no failure for
// one that is a directory already.
int MakeDirectoryCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  const std::string system = WriteTargetOf(path);
  if (system.empty()) return NoMount("cannot create directory", path);
  if (call.Has('p')) {
    if (KindOfSystemPath(system) == Kind::kDirectory) return kOk;
    std::vector<std::string> missing;  // nearest first
    for (std::string dir = ParentOf(system);
         !dir.empty() && KindOfSystemPath(dir) == Kind::kMissing; dir = ParentOf(dir))
      missing.push_back(dir);
    for (auto dir = missing.rbegin(); dir != missing.rend(); ++dir)
      if (veskFSCreateDirectory(dir->c_str()) != 1)
        return FailOn("cannot create directory " + Quoted(*dir), *dir);
  }
  if (veskFSCreateDirectory(system.c_str()) == 1) return kOk;
  return FailOn("cannot create directory " + Quoted(path), path);
}

// The names as the library lists them, each with its roots in search order.
int MountsCommand(const Invocation&) {
  const uint32_t length = veskFSGetMounts(nullptr, 0);
  std::string names(length + 1, '\0');
  if (length != 0) veskFSGetMounts(&names[0], length + 1);
  names.resize(length);
  for (size_t start = 0; start < names.size();) {
    const size_t end = names.find('\n', start);
    const std::string name = names.substr(start, end - start);
    for (const MountedRoot& root : MountedRoots()) {
      if (Slashed(root.name) != name) continue;
      const std::string options = OptionsText(root.flags);
      Print("%s %s%s\n", name.c_str(), root.dir.c_str(),
            options.empty() ? "" : (" (" + options + ")").c_str());
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kOk;
}

}  // namespace vesk
