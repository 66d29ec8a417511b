// The path-taking functions that open things, on arbitrary relative paths
// inside a small fixed tree: veskFSCreateStub and veskfsCreateFileIndir in
// mode 0, and veskfsCreateEnumIndir, whose walk is followed to its end with
// every name fetched and freed.
//
// Mode 0 only: every other mode (8 and its multiples too) may make
// directories, and a fuzzer must not change the tree it is checked against.
// Inputs with a ".." component are skipped: they would reach outside the
// tree, where the results depend on the machine (and a FIFO would block the
// open).
//
// Input: one byte choosing the function, then the path up to the first NUL.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "fuzz_tree.h"
#include "veskfs.h"

namespace {

using veskfs::fuzz::FuzzTree;

struct Fixture {
  FuzzTree tree;
  veskfsDirHandle* dir = nullptr;
  std::set<std::string> listing;  // every entry, to see that nothing was made

  Fixture() {
    tree.WriteFile("a.txt", "alpha");
    std::string binary;
    for (int i = 0; i < 300; ++i) binary.push_back(static_cast<char>(i * 7));
    tree.WriteFile("dir/b.bin", binary);
    tree.WriteFile("dir/sub/c", "c");
    tree.MakeDir("dir/sub/deeper");
    tree.MakeDir("docs");
    tree.WriteFile("docs/x.txt", "x");
    tree.WriteFile("docs-old.txt", "old");
    tree.WriteFile(u8"Ünïcødé/d.txt", "unicode");
    tree.WriteFile("with space.txt", "");
    tree.WriteFile("x:y.txt", "colon");
    tree.WriteFile("\xff-not-utf8.bin", "bytes");
    veskFSMountPath("app:", tree.path().c_str());
    veskFSMountPath("sub:", (tree / "dir").c_str());
    dir = veskfsOpenDir(tree.path().c_str());
    if (dir == nullptr) veskfs::fuzz::Fail("cannot open the fixture directory");
    listing = List();
  }
  ~Fixture() {
    veskfsCloseDir(dir);
    veskFSUnmountPath("app:");
    veskFSUnmountPath("sub:");
  }

  std::set<std::string> List() const {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path())) {
      entries.insert(entry.path().string());
    }
    return entries;
  }
};

Fixture& GetFixture() {
  static Fixture fixture;
  return fixture;
}

bool HasParentComponent(const std::string& path) {
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("/:", start);
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
      return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the whole file through the calls the host would use, then checks the
// end-of-file flag, the position and a seek back to the start.
template <typename Read, typename Tell, typename Seek, typename AtEnd>
void CheckContent(const std::string& fullPath, Read read, Tell tell, Seek seek, AtEnd atEnd) {
  const std::string expected = ReadWhole(fullPath);
  std::vector<char> buffer(expected.size() + 16, '#');
  const uint32_t count = read(buffer.data(), static_cast<uint32_t>(buffer.size()));
  FUZZ_CHECK(count == expected.size());
  FUZZ_CHECK(std::memcmp(buffer.data(), expected.data(), expected.size()) == 0);
  FUZZ_CHECK(buffer[expected.size()] == '#');
  FUZZ_CHECK(atEnd());
  FUZZ_CHECK(tell() == static_cast<int32_t>(expected.size()));
  FUZZ_CHECK(seek(0, 0) == 0);
  FUZZ_CHECK(!atEnd());
  FUZZ_CHECK(tell() == 0);
}

// raw goes to the library as the input gave it; path is its normalised form,
// from which the expectations are worked out.
void FuzzCreateFileIndir(const Fixture& fixture, const std::string& raw, const std::string& path) {
  veskfsFileHandle* file = veskfsCreateFileIndir(fixture.dir, raw.c_str(), 0);
  const std::string full = fixture.tree.path() + "/" + path;
  FUZZ_CHECK((file != nullptr) == (!path.empty() && IsRegularFile(full)));
  if (file == nullptr) return;
  CheckContent(
      full, [&](void* b, uint32_t n) { return veskfsRead(file, b, n); },
      [&] { return veskfsTell(file); },
      [&](int32_t o, int32_t w) { return veskfsSeek(file, o, w); },
      [&] { return veskfsError(file) != 0; });
  FUZZ_CHECK(veskfsWrite(file, "x", 1) == 0);  // opened for reading only
  veskfsCloseFile(file);
}

void FuzzCreateStub(const Fixture& fixture, const std::string& raw, std::string path) {
  StreamStub* stub = veskFSCreateStub(raw.c_str(), 0);
  // Where the library should look: a path without ':' is taken inside app:.
  if (path.find(':') == std::string::npos) path.insert(0, "app:");
  const size_t colon = path.find(':');
  const std::string prefix = path.substr(0, colon + 1);
  const std::string rest = path.substr(colon + 1);
  std::string full;
  if (prefix == "app:") full = fixture.tree.path() + "/" + rest;
  if (prefix == "sub:") full = fixture.tree / "dir" + "/" + rest;
  FUZZ_CHECK((stub != nullptr) == (!full.empty() && !rest.empty() && IsRegularFile(full)));
  if (stub == nullptr) return;
  CheckContent(
      full, [&](void* b, uint32_t n) { return stub->read(stub->file, b, n); },
      [&] { return stub->tell(stub->file); },
      [&](int32_t o, int32_t w) { return stub->seek(stub->file, o, w); },
      [&] { return stub->error(stub->file) != 0; });
  veskFSDeleteStub(stub);
}

// The names of one walk, checked entry by entry.
std::vector<std::string> Walk(const Fixture& fixture, veskfsEnumHandle* walk,
                              const std::string& path) {
  // The directory searched and the start every name must have.
  const std::string searched = fixture.tree.path() + "/" + path;
  const size_t slash = searched.rfind('/');
  const std::string parent = searched.substr(0, slash + 1);
  const std::string start = searched.substr(slash + 1);
  // Full names are paths on the same directory handle only when the walk
  // covers a whole directory; otherwise they begin with the partial name.
  const bool wholeDirectory = path.empty() || path.back() == '/';

  std::vector<std::string> names;
  while (veskfsMoveNext(walk)) {
    FUZZ_CHECK(names.size() < 64);  // the tree is small; more means a walk outside it
    char* name = nullptr;
    char* fullName = nullptr;
    FUZZ_CHECK(veskfsGetName(walk, &name) && name != nullptr);
    FUZZ_CHECK(veskfsGetFullName(walk, &fullName) && fullName != nullptr);
    const std::string bare = name, whole = fullName;
    veskfsFreeName(name);
    veskfsFreeName(fullName);

    FUZZ_CHECK(!bare.empty() && bare != "." && bare != "..");
    FUZZ_CHECK(bare.find('/') == std::string::npos);
    FUZZ_CHECK(bare.compare(0, start.size(), start) == 0);
    const bool isDirectory = veskfsIsDirectory(walk) != 0;
    FUZZ_CHECK(isDirectory == IsDirectory(parent + bare));
    FUZZ_CHECK(whole == path + bare + (isDirectory ? "/" : ""));
    if (wholeDirectory) {
      veskfsBool exists = 0;
      if (isDirectory) {
        FUZZ_CHECK(veskfsIsDirectoryExist(fixture.dir, whole.c_str(), &exists) && exists);
      } else {
        FUZZ_CHECK(veskfsIsFileExist(fixture.dir, whole.c_str(), &exists) && exists);
      }
    }
    names.push_back(bare);
  }
  // Past the end every accessor declines and leaves its out-argument alone.
  char* untouched = nullptr;
  FUZZ_CHECK(!veskfsGetName(walk, &untouched) && untouched == nullptr);
  FUZZ_CHECK(!veskfsGetFullName(walk, &untouched) && untouched == nullptr);
  FUZZ_CHECK(!veskfsIsDirectory(walk));
  FUZZ_CHECK(!veskfsMoveNext(walk));
  return names;
}

void FuzzCreateEnumIndir(const Fixture& fixture, const std::string& raw, const std::string& path) {
  veskfsEnumHandle* walk = veskfsCreateEnumIndir(fixture.dir, raw.c_str());
  FUZZ_CHECK((walk != nullptr) == IsDirectory(fixture.tree.path() + "/" + path));
  if (walk == nullptr) return;
  const std::vector<std::string> first = Walk(fixture, walk, path);
  veskfsReset(walk);
  FUZZ_CHECK(Walk(fixture, walk, path) == first);  // the tree did not change in between
  veskfsCloseEnum(walk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned runs = 0;
  Fixture& fixture = GetFixture();
  if (size < 1) return 0;
  const std::string path = veskfs::fuzz::AsText(data + 1, size - 1);
  std::string normalized = path;
  veskfs::NormalizeSlashes(normalized);
  if (HasParentComponent(normalized)) return 0;
  switch (data[0] % 3) {
    case 0:
      FuzzCreateStub(fixture, path, normalized);
      break;
    case 1:
      FuzzCreateFileIndir(fixture, path, normalized);
      break;
    default:
      FuzzCreateEnumIndir(fixture, path, normalized);
      break;
  }
  if (++runs % 256 == 0) FUZZ_CHECK(fixture.List() == fixture.listing);
  return 0;
}
