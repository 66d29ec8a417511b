// What the differential driver never does, and why: the places where the
// systems themselves differ, so that a difference there says nothing about the
// library. Everything else must give the same lines on every build.
#ifndef VESKFS_TESTS_DIFFERENTIAL_AVOIDED_H
#define VESKFS_TESTS_DIFFERENTIAL_AVOIDED_H

namespace veskfs::differential {

struct Avoided {
  const char* what;
  const char* why;  // how the systems differ
  const char* how;  // what the driver does instead
};

inline constexpr Avoided kAvoided[] = {
    {"letter case", "Windows matches a name in any case, Linux only as written",
     "plain names are lower case and always spelled as made; other spellings go only "
     "through the case-insensitive mount, whose directory nothing else reaches"},
    {"trailing dots and spaces", "Windows trims them from a name, Linux keeps them",
     "no name ends in '.' or ' '"},
    {"'..'", "an ordinary step on Linux, worked out as text on Windows ('a.txt/../b')",
     "no path holds '.' or '..' components"},
    {"removing or renaming an open file", "Windows refuses or delays it, Linux does it at once",
     "removals and renames (veskFSRemove, veskFSRename) reach only t/ of a mount, which no "
     "open reaches"},
    {"modification times", "clocks and their resolution differ", "times are never printed"},
    {"order of a listing", "each system lists in its own order",
     "a listing's entries are sorted before they are printed"},
    {"the sandbox's place", "temporary directories differ in path and in form (drive letters)",
     "paths are printed relative to the sandbox"},
    {"a stub's error value", "non-zero as the C runtime reports it, not necessarily 1",
     "printed as 0 or 1"},
};

}  // namespace veskfs::differential

#endif  // VESKFS_TESTS_DIFFERENTIAL_AVOIDED_H
