// What an archive holds, read once through PhysicsFS and once through the
// library, so that a test can compare the two readers entry by entry. Native
// builds only, where Debian's libphysfs-dev is installed (the target
// veskfs_archive_oracle exists only then).
#ifndef VESKFS_TESTS_SUPPORT_ARCHIVE_ORACLE_H
#define VESKFS_TESTS_SUPPORT_ARCHIVE_ORACLE_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace veskfs::test {

// One entry: its path inside the archive ('/'-separated, directories ending
// in '/'), its size (0 for a directory) and an FNV-1a hash of its bytes.
struct ArchiveEntry {
  std::string path;
  int64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const ArchiveEntry& other) const {
    return path == other.path && size == other.size && hash == other.hash;
  }
};
std::ostream& operator<<(std::ostream& out, const ArchiveEntry& entry);

// Every entry of the archive at path, sorted by path. Empty with *error set
// when the reader refuses the archive, or an entry it lists cannot be read in
// full (the entry's path and the reader's reason).
std::vector<ArchiveEntry> PhysfsEntries(const std::string& path, std::string* error);
std::vector<ArchiveEntry> VeskfsEntries(const std::string& path, std::string* error);
// Every entry below the directory dir on disk, as the readers list an
// archive's: the tree an archive was made from.
std::vector<ArchiveEntry> TreeEntries(const std::string& dir);

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_ARCHIVE_ORACLE_H
