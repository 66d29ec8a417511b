#include "support/small_file_system.h"

#if defined(__linux__)
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace veskfs::test {

SmallFileSystem::SmallFileSystem(const TempDir& temp, const std::string& size)
    : path_(temp / "small") {
#if !defined(__linux__)
  (void)size;
  why_ = "a small file system is a Linux tmpfs";
#else
  if (::geteuid() != 0) {
    why_ = "mounting a tmpfs needs root";
    return;
  }
  temp.MakeDir("small");
  const std::string options = "size=" + size + ",mode=0755";
  if (::mount("veskfs-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
#endif
}

SmallFileSystem::~SmallFileSystem() {
#if defined(__linux__)
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
#endif
}

}  // namespace veskfs::test
