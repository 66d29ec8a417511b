// A fresh temporary directory for one test, removed with everything in it when
// the test ends, and small helpers for making fixtures inside it.
#ifndef VESKFS_TESTS_SUPPORT_TEMP_DIR_H
#define VESKFS_TESTS_SUPPORT_TEMP_DIR_H

#include <filesystem>
#include <string>

namespace veskfs::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory as UTF-8 with '/' separators and no trailing '/'.
  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Fixtures, relative to the directory, UTF-8 names; parents are made.
  void WriteFile(const std::string& relative, const std::string& content) const;
  void MakeDir(const std::string& relative) const;
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  bool IsDir(const std::string& relative) const;
  // Every entry below the directory, as relative paths ('/' separators).
  std::string Listing() const;

 private:
  std::filesystem::path Native(const std::string& relative) const;
  std::filesystem::path root_;
  std::string path_;
};

// UTF-8 text to a filesystem path, on every OS.
std::filesystem::path U8(const std::string& text);

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_TEMP_DIR_H
