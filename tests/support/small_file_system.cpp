/*
 * Sets up places where a write can run out of room. The constructor mounts a tmpfs or leaves the
 * reason in why_, and the destructor detaches only what was really mounted. FullDeviceDirectory
 * mounts nothing: it probes by opening the device for reading.
 */
#include "support/small_file_system.h"

#include <cstdio>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#if defined(__linux__)
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace veskfs::test {

// path_ is set even when nothing gets mounted, so look at mounted() before writing there.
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
  // MNT_DETACH takes the mount out of the tree even while a file on it is open; a plain unmount
  // would fail as busy.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
#endif
}

// Only under Wine is Z:/dev the host's /dev: on Windows Z: may be any drive,
// and the tests must not write outside their temporary directory.
std::string FullDeviceDirectory() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr) return "";
  std::FILE* probe = ::_wfopen(L"Z:\\dev\\full", L"rb");
  const std::string dir = "Z:/dev";
#else
  std::FILE* probe = std::fopen("/dev/full", "rb");
  const std::string dir = "/dev";
#endif
  if (probe == nullptr) return std::string();
  std::fclose(probe);
  return dir;
}

}  // namespace veskfs::test
