// Any path the tool is given, vesk or system: opening it, what it is, and why
// it could not be opened.
#ifndef VESK_PATHS_H
#define VESK_PATHS_H

#include <veskfs.h>

#include <string>

#include "stream.h"
#include "system_path.h"

namespace vesk {

// The system path a path stands for: itself, or a vesk path resolved through
// its mount ("" when it selects none).
std::string SystemPathOf(const std::string& path);

// The system path a write to path opens: itself, or for a vesk path the path
// inside the first root of its name that takes writes (not read-only, not an
// archive), which may differ from the root a read finds it in. When no root
// takes writes, as SystemPathOf.
std::string WriteTargetOf(const std::string& path);

// Whether a write to the path would open the file standard input reads, or the
// system file at source: copying it onto itself would empty it first.
bool WriteReachesStandardInput(const std::string& path);
bool WriteReaches(const std::string& path, const std::string& source);

Kind KindOf(const std::string& path);

Stream OpenForReading(const std::string& path);

// For a path that names a directory (it ends in '/', or is a root): sets the
// library's last error to why no file is opened there ("is a directory", "no
// such file or directory", ...). Makes nothing.
void AskWhyNoFile(const std::string& path);

// Opens for writing (mode 1), making missing directories on the way. A path
// that ends in '/' names a directory and opens nothing (and makes nothing).
// atomic: a save (VESKFS_OPEN_ATOMIC) that replaces the file in one step when
// the stream is closed, and leaves it as it was when anything fails first.
Stream OpenForWriting(const std::string& path, bool atomic = false);

// The entry at path as the library tells it (veskfsStat, veskFSStat): through
// the mount table for a vesk path, through a handle on its parent directory
// for a system path (a root, or a path that ends in '/', through a handle on
// itself). False when the library could not tell.
bool StatPath(const std::string& path, veskfsInfo* info);

// The last component of a path: what cp names a file copied into a directory.
std::string BaseName(const std::string& path);

// Whether the path's text ends in '/' (or '\'), which only a directory takes.
bool EndsInSlash(const std::string& path);

}  // namespace vesk

#endif  // VESK_PATHS_H
