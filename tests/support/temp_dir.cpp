/*
 * Makes a uniquely named directory at construction and deletes its whole tree at destruction.
 * root_ holds the native path that the filesystem calls use, and path_ the same directory as text
 * for callers. Fixture names go through Native to land below root_, and Listing turns the tree
 * back into comparable text.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

namespace veskfs::test {

namespace fs = std::filesystem;

fs::path U8(const std::string& text) {
  return fs::u8path(text);
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // create_directory returns false without an error when the name is already taken; the loop then
  // tries the next counter value. A real error throws instead of looping for ever.
  for (;;) {
    fs::path candidate = fs::temp_directory_path() / ("veskfs-test-" + std::to_string(stamp) + "-" +
                                                      std::to_string(counter.fetch_add(1)));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      root_ = fs::canonical(candidate);
      break;
    }
    if (error) throw fs::filesystem_error("cannot make a temporary directory", candidate, error);
  }
  path_ = root_.generic_u8string();
  if (!path_.empty() && path_.back() == '/') path_.pop_back();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ignored);
}

fs::path TempDir::Native(const std::string& relative) const {
  return root_ / U8(relative);
}

void TempDir::WriteFile(const std::string& relative, const std::string& content) const {
  const fs::path target = Native(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) ADD_FAILURE() << "cannot write fixture " << relative;
}

void TempDir::MakeDir(const std::string& relative) const {
  fs::create_directories(Native(relative));
}

std::string TempDir::ReadFile(const std::string& relative) const {
  std::ifstream in(Native(relative), std::ios::binary);
  // A file that cannot be opened reads as an empty string; use Exists to tell it from an empty
  // file.
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return fs::exists(Native(relative));
}

bool TempDir::IsDir(const std::string& relative) const {
  return fs::is_directory(Native(relative));
}

std::string TempDir::Listing() const {
  // Directory iteration has no fixed order; the set sorts the names so that equal trees give equal
  // text.
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    std::string name = fs::relative(entry.path(), root_).generic_u8string();
    if (entry.is_directory()) name += "/";
    names.insert(name);
  }
  std::string out;
  for (const auto& name : names) out += name + "\n";
  return out;
}

}  // namespace veskfs::test
