// The mounts given with --mount, and how a path is told to be a vesk path.
#ifndef VESK_MOUNTS_H
#define VESK_MOUNTS_H

#include <string>

namespace vesk {

// Mounts one --mount argument (NAME=DIR). Returns kOk, or prints why not and
// returns kFailed (the directory) or kUsage (the argument's form).
int AddMount(const std::string& argument);

// Whether the path's text up to its first ':' is a name given with --mount.
bool IsVeskPath(const std::string& path);

// The system path a vesk path stands for; "" when it selects no mount.
std::string Resolve(const std::string& veskPath);

// For a path that is not a vesk path but is written like one ("app:x", not a
// drive letter): the hint "'app:' is not mounted (use --mount app:=DIR)".
// "" for any other path.
std::string NotMountedHint(const std::string& path);

// '\' taken as '/', as the library takes it.
std::string Slashed(std::string text);

}  // namespace vesk

#endif  // VESK_MOUNTS_H
