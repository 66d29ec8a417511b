// Helpers shared by the archive tests: mounting archive bytes, walking a
// mounted tree, reading an entry whole.
#ifndef VESKFS_TESTS_BACKEND_ZIP_TEST_HELPERS_H
#define VESKFS_TESTS_BACKEND_ZIP_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "fs/file_system.h"
#include "fs/zip/zip_file_system.h"
#include "support/temp_dir.h"

namespace veskfs::test {

using FileSystemPtr = std::unique_ptr<IFileSystem>;
using FilePtr = std::unique_ptr<IFile>;
using EnumPtr = std::unique_ptr<IFileEnum>;

// Writes bytes to name in tmp and mounts it; *status says how it went.
inline FileSystemPtr MountBytes(const TempDir& tmp, const std::string& bytes, ZipStatus* status,
                                const std::string& name = "test.zip") {
  tmp.WriteFile(name, bytes);
  return OpenZipBackend((tmp / name).c_str(), status);
}

inline std::string TakeName(char* array) {
  std::string text(array);
  delete[] array;
  return text;
}

// Every entry below dir ("" or ending in '/'), by full name (directories end
// in '/'), with the content of each file.
inline void WalkTree(IFileSystem& fs, const std::string& dir,
                     std::map<std::string, std::string>& out, bool readContent) {
  EnumPtr e(fs.CreateEnum(dir.c_str()));
  ASSERT_NE(e, nullptr) << "no walk of '" << dir << "'";
  while (e->MoveNext()) {
    char* full = nullptr;
    ASSERT_TRUE(e->GetFullName(&full));
    const std::string name = TakeName(full);
    ASSERT_FALSE(out.count(name)) << "listed twice: " << name;
    if (e->IsDirectory()) {
      out[name] = "";
      WalkTree(fs, name, out, readContent);
      continue;
    }
    std::string content;
    if (readContent) {
      FilePtr file(fs.CreateFile(name.c_str(), 0));
      ASSERT_NE(file, nullptr) << name;
      char buffer[4096];
      for (uint32_t n; (n = file->Read(buffer, sizeof buffer)) > 0;) content.append(buffer, n);
    }
    out[name] = content;
  }
}

// The same of a directory on disk (UTF-8 path): what an archive made from it
// lists.
inline std::map<std::string, std::string> DiskTree(const std::string& dir) {
  namespace stdfs = std::filesystem;
  std::map<std::string, std::string> out;
  const stdfs::path root = U8(dir);
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    const std::string name = stdfs::relative(entry.path(), root).generic_u8string();
    if (entry.is_directory()) {
      out[name + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    out[name] = content.str();
  }
  return out;
}

inline std::map<std::string, std::string> Tree(IFileSystem& fs, bool readContent = true) {
  std::map<std::string, std::string> out;
  WalkTree(fs, "", out, readContent);
  return out;
}

// Each file of expected read whole in one read of its size and one byte more
// (which is not there): its content, and the end of the file met; then
// checked further by after, when given.
inline void ExpectFilesReadWhole(IFileSystem& fs,
                                 const std::map<std::string, std::string>& expected,
                                 const std::function<void(IFile&)>& after = nullptr) {
  for (const auto& [name, content] : expected) {
    if (name.back() == '/') continue;
    SCOPED_TRACE(name);
    FilePtr file(fs.CreateFile(name.c_str(), 0));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), static_cast<int64_t>(content.size()));
    std::string buffer(content.size() + 1, '\0');
    ASSERT_EQ(file->Read(&buffer[0], static_cast<uint32_t>(buffer.size())), content.size());
    buffer.pop_back();
    EXPECT_TRUE(buffer == content);
    EXPECT_NE(file->AtEnd(), 0);
    if (after) after(*file);
  }
}

// 60 reads of up to 70,000 bytes at positions of file chosen by a fixed seed,
// each the bytes of content there, the position after it exact.
inline void ExpectChunksAtRandomPositions(IFile& file, const std::string& content) {
  std::mt19937 random(15);
  for (int step = 0; step < 60; ++step) {
    const uint32_t at = random() % static_cast<uint32_t>(content.size());
    const uint32_t count = 1 + random() % 70000;
    ASSERT_EQ(file.Seek(static_cast<int32_t>(at), SEEK_SET), 0);
    std::string chunk(count, '\0');
    const uint32_t expected = std::min<uint32_t>(count, static_cast<uint32_t>(content.size()) - at);
    ASSERT_EQ(file.Read(&chunk[0], count), expected) << "at " << at;
    chunk.resize(expected);
    ASSERT_TRUE(chunk == content.substr(at, expected)) << "at " << at << ", " << count << " bytes";
    EXPECT_EQ(file.Tell(), static_cast<int32_t>(at + expected));
  }
}

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_BACKEND_ZIP_TEST_HELPERS_H
