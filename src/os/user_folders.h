// The folders a host asks the library for instead of working them out itself:
// where its user's data goes, and where the running program is. Both as the
// exports hand them out: UTF-8, '/' separators, a '/' at the end.
#ifndef VESKFS_OS_USER_FOLDERS_H
#define VESKFS_OS_USER_FOLDERS_H

#include <string_view>

#include "core/error.h"
#include "core/text.h"

namespace veskfs {

// Whether text may be one component of a folder's path as it is: not empty,
// no '/', '\' or ':', neither "." nor ".." nor any other name of dots and
// spaces only, and not a name the OS takes for something else (core/path.h:
// a device on Windows, "NUL", or a name Windows trims, "Game.").
bool IsPlainFolderName(std::string_view text);

// The user data folder (platform::Syscalls::userDataFolder) followed by org
// and app, each a plain folder name, made with every missing folder above it.
// False, with the reason set: bad argument for a name that is not plain, the
// OS's reason when no user folder is known or a folder cannot be made.
bool PreferenceFolder(std::string_view org, std::string_view app, PathString& folder);

// The folder of the running program's file. False, with the OS's reason,
// where the OS does not tell.
bool ProgramFolder(PathString& folder);

}  // namespace veskfs

#endif  // VESKFS_OS_USER_FOLDERS_H
