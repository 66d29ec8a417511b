// Case-insensitive lookup inside one file system: a path whose components do
// not exist as written is matched, component by component, against the
// entries of each directory without regard to case.
#ifndef VESKFS_MOUNT_CASE_LOOKUP_H
#define VESKFS_MOUNT_CASE_LOOKUP_H

#include <string>
#include <string_view>

#include "core/case_fold.h"
#include "core/text.h"
#include "fs/file_system.h"
#include "mount/case_listings.h"

namespace veskfs {

// Sets out to path as fs spells it: each component that does not exist as
// written is replaced by the entry of its directory that folds like it (by
// FoldName; the byte-wise smallest where several do, so the choice is always
// the same).
// Components before the first one that matches nothing are spelt as found,
// that one and the rest as written; "." and ".." and empty components stay as
// they are. Every component but the last must be a directory. Returns whether
// the whole path was found.
//
// A path that exists as written costs one existence test; only a miss lists a
// directory (the directory of each component that missed). With listings, a
// listing they remember for that directory answers instead, as long as its
// stamp shows it current (case_listings.h). askWhole false leaves out the
// first test of the whole path, for a caller whose open of it as written has
// just failed: the walk gives the same answer for a path that exists.
bool ResolveCase(IFileSystem& fs, CaseListings* listings, std::string_view path, PathString& out,
                 bool askWhole = true);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_CASE_LOOKUP_H
