// Shared pieces of the handle tests: owners that close handles and small path
// helpers.
#ifndef VESKFS_TESTS_API_API_HELPERS_H
#define VESKFS_TESTS_API_API_HELPERS_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "api/handles.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {

struct DirCloser {
  void operator()(veskfsDirHandle* dir) const { veskfsCloseDir(dir); }
};
using DirPtr = std::unique_ptr<veskfsDirHandle, DirCloser>;

struct FileCloser {
  void operator()(veskfsFileHandle* file) const { veskfsCloseFile(file); }
};
using FilePtr = std::unique_ptr<veskfsFileHandle, FileCloser>;

inline DirPtr OpenDir(const std::string& path) {
  return DirPtr(veskfsOpenDir(path.c_str()));
}

// The same path written with '\' separators.
inline std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Makes a directory the process's current one for the life of the object, for
// paths that name a file without any directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(U8(path));
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_API_API_HELPERS_H
