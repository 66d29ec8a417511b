// A fresh temporary directory for one fuzz target, made at start-up and
// removed with everything in it when the process exits. Every path a target
// hands the library points into it.
#ifndef VESKFS_FUZZ_FUZZ_TREE_H
#define VESKFS_FUZZ_FUZZ_TREE_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace veskfs::fuzz {

// Stops the run the way a sanitizer does, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

#define FUZZ_CHECK(condition)                           \
  do {                                                  \
    if (!(condition)) ::veskfs::fuzz::Fail(#condition); \
  } while (0)

class FuzzTree {
 public:
  FuzzTree() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "veskfs-fuzz-XXXXXX").string();
    if (::mkdtemp(&pattern[0]) == nullptr) Fail("cannot make the temporary directory");
    root_ = fs::canonical(pattern).string();
  }
  ~FuzzTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FuzzTree(const FuzzTree&) = delete;
  FuzzTree& operator=(const FuzzTree&) = delete;

  // Absolute, '/' separators, no trailing '/'.
  const std::string& path() const { return root_; }
  std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }

  void MakeDir(const std::string& relative) const {
    std::error_code error;
    std::filesystem::create_directories(*this / relative, error);
    if (error) Fail("cannot make a fixture directory");
  }
  void WriteFile(const std::string& relative, const std::string& content) const {
    const std::filesystem::path target = *this / relative;
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (error || !out) Fail("cannot write a fixture file");
  }

 private:
  std::string root_;
};

// The input as NUL-terminated text: the library reads a path up to its first
// NUL, so bytes after one are never seen and are dropped here.
inline std::string AsText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
  return text;
}

}  // namespace veskfs::fuzz

#endif  // VESKFS_FUZZ_FUZZ_TREE_H
