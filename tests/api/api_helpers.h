// Shared pieces of the handle tests: owners that close handles, a backend that
// writes down what reaches it, and small path helpers.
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

// A backend that writes down each call with the text it was given and answers
// every operation with one chosen result. It opens nothing.
class RecordingBackend final : public IFileSystem {
 public:
  explicit RecordingBackend(bool answer) : answer_(answer) {}

  std::vector<std::string> calls;
  uint8_t* lastExists = nullptr;
  FileInfo* lastInfo = nullptr;

  IFile* CreateFile(const char* path, int32_t mode) override {
    Log("CreateFile", path, nullptr, std::to_string(mode));
    return nullptr;
  }
  IFileEnum* CreateEnum(const char* path) override {
    Log("CreateEnum", path);
    return nullptr;
  }
  bool IsFileExist(const char* path, uint8_t* exists) override {
    lastExists = exists;
    return Log("IsFileExist", path);
  }
  bool DeleteDirectory(const char* path) override { return Log("DeleteDirectory", path); }
  bool IsDirectoryExist(const char* path, uint8_t* exists) override {
    lastExists = exists;
    return Log("IsDirectoryExist", path);
  }
  bool Stat(const char* path, FileInfo* info) override {
    lastInfo = info;
    return Log("Stat", path);
  }
  bool DeleteFile(const char* path) override { return Log("DeleteFile", path); }
  bool RenameFile(const char* from, const char* to) override { return Log("RenameFile", from, to); }
  bool CopyFile(const char* from, const char* to, uint32_t flag) override {
    return Log("CopyFile", from, to, std::to_string(flag));
  }
  bool MoveFile(const char* from, const char* to, uint32_t flag) override {
    return Log("MoveFile", from, to, std::to_string(flag));
  }
  bool BeginTrans() override { return Log("BeginTrans"); }
  bool CommitTrans() override { return Log("CommitTrans"); }

 private:
  // Each argument in brackets, so that an empty path shows as "[]".
  bool Log(const char* operation, const char* first = nullptr, const char* second = nullptr,
           const std::string& number = {}) {
    std::string entry = operation;
    for (const char* text : {first, second}) {
      if (text != nullptr) entry += std::string(" [") + text + "]";
    }
    if (!number.empty()) entry += " " + number;
    calls.push_back(entry);
    return answer_;
  }
  bool answer_;
};

// A directory handle record over a RecordingBackend, made the way the library
// would make one; it is never given to veskfsCloseDir, which would delete the
// backend.
struct RecordingDir {
  explicit RecordingDir(bool answer) : backend(answer) { handle.backend = &backend; }
  veskfsDirHandle* get() { return &handle; }
  RecordingBackend backend;
  veskfsDirHandle handle;
};

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_API_API_HELPERS_H
