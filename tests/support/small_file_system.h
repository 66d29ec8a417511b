// Places where writes fail for want of room: a small file system that fills
// up, and a device that is always full.
//
// The file system is a tmpfs of a given size mounted on a new directory below
// a test's temporary directory, for the life of the object. Only Linux, and
// only as root, can mount one; elsewhere mounted() is false and why() says so,
// for the test's skip message.
#ifndef VESKFS_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H
#define VESKFS_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H

#include <string>

#include "support/temp_dir.h"

namespace veskfs::test {

class SmallFileSystem {
 public:
  // size as mount takes it: "16k", "1m". Mounted on temp / "small".
  SmallFileSystem(const TempDir& temp, const std::string& size);
  // Unmounts it, before the temporary directory is removed.
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};

// The directory of a device "full" that takes no byte, or empty when there is
// none: /dev on Linux. Windows has no such device; Wine shows the host's /dev
// as Z:/dev (its attribute query does not see the device, but its runtime
// opens it), so name it as directory ':' name. Only opened for reading here.
std::string FullDeviceDirectory();

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H
