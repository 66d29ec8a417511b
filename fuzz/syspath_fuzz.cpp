// veskFSVeskToSyspath with arbitrary path bytes and destination lengths,
// against a small mount table, checked against the length protocol: length 0
// gives the full length and writes nothing; otherwise the copy is strncpy's
// (the result's prefix, zero fill up to length, nothing written past length),
// and the full length is returned even when the copy was cut.
//
// Input: two bytes of destination length, one byte of flags, then the vesk
// path up to the first NUL and, after it, a mount name (used when flag bit 0 is
// set: mounted for this run only, then unmounted).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "fuzz_tree.h"
#include "mount/mount_table.h"
#include "veskfs.h"

namespace {

using veskfs::fuzz::FuzzTree;

constexpr size_t kGuard = 64;
constexpr unsigned char kUnwritten = 0xA5;

struct Fixture {
  FuzzTree tree;
  // Normalised name -> stored system path, as the library should hold them.
  std::map<std::string, std::string> mounts;

  Fixture() {
    tree.MakeDir("app");
    tree.MakeDir("data");
    tree.MakeDir("deep/er");
    tree.MakeDir("plain");
    Mount("app:", tree / "app");
    Mount("data:", tree / "data/");              // a trailing '/' stays in the stored path
    Mount("a\\b:", tree.path() + "\\deep\\er");  // stored with '/' throughout
    Mount("plain", tree / "plain");              // no vesk path reaches a name without ':'
    if (veskfs::GetMountTable().size() != mounts.size()) veskfs::fuzz::Fail("fixture mounts");
  }

  void Mount(const std::string& name, const std::string& systemPath) {
    veskFSMountPath(name.c_str(), systemPath.c_str());
    std::string key = name, stored = systemPath;
    veskfs::NormalizeSlashes(key);
    veskfs::NormalizeSlashes(stored);
    mounts[key] = stored;
  }

  // What the path should translate to: the mount's path, '/', the rest.
  std::string Expected(std::string path) const {
    veskfs::NormalizeSlashes(path);
    const size_t colon = path.find(':');
    if (colon == std::string::npos) return std::string();
    const auto found = mounts.find(path.substr(0, colon + 1));
    if (found == mounts.end()) return std::string();
    return found->second + "/" + path.substr(colon + 1);
  }
};

Fixture& GetFixture() {
  static Fixture fixture;
  return fixture;
}

void CheckTranslation(const std::string& path, const std::string& expected, uint32_t length) {
  const auto full = static_cast<uint32_t>(expected.size());

  // Length 0 asks for the size only, with or without a destination.
  std::vector<unsigned char> buffer(kGuard, kUnwritten);
  FUZZ_CHECK(veskFSVeskToSyspath(path.c_str(), nullptr, 0) == full);
  FUZZ_CHECK(veskFSVeskToSyspath(path.c_str(), reinterpret_cast<char*>(buffer.data()), 0) == full);
  for (unsigned char byte : buffer) FUZZ_CHECK(byte == kUnwritten);

  if (length == 0) return;
  FUZZ_CHECK(veskFSVeskToSyspath(path.c_str(), nullptr, length) == 0);

  buffer.assign(length + kGuard, kUnwritten);
  FUZZ_CHECK(veskFSVeskToSyspath(path.c_str(), reinterpret_cast<char*>(buffer.data()), length) ==
             full);
  const size_t copied = std::min<size_t>(length, expected.size());
  FUZZ_CHECK(std::memcmp(buffer.data(), expected.data(), copied) == 0);
  // An empty path is refused before anything is written; any other path is
  // copied, an empty translation as length zero bytes.
  const unsigned char fill = path.empty() ? kUnwritten : 0;
  for (size_t i = copied; i < length; ++i) FUZZ_CHECK(buffer[i] == fill);
  for (size_t i = length; i < buffer.size(); ++i) FUZZ_CHECK(buffer[i] == kUnwritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fixture = GetFixture();
  if (size < 3) return 0;
  const uint32_t length = static_cast<uint32_t>(data[0] | (data[1] << 8));
  const uint8_t flags = data[2];
  const std::string path = veskfs::fuzz::AsText(data + 3, size - 3);
  const size_t rest = 3 + path.size() + 1;
  const std::string name = rest < size ? veskfs::fuzz::AsText(data + rest, size - rest) : "";

  // A mount under an arbitrary name, when that name is not one of the
  // fixture's (a taken name is left as it is, and unmounting it would remove
  // the fixture's mount).
  std::string key = name;
  veskfs::NormalizeSlashes(key);
  const bool extra = (flags & 1) != 0 && !key.empty() && fixture.mounts.count(key) == 0;
  std::string expected;
  if (extra) {
    const std::string target = fixture.tree / "data";
    veskFSMountPath(name.c_str(), target.c_str());
    FUZZ_CHECK(veskfs::GetMountTable().size() == fixture.mounts.size() + 1);
    fixture.mounts[key] = target;
    expected = fixture.Expected(path);
    fixture.mounts.erase(key);
  } else {
    expected = fixture.Expected(path);
  }

  CheckTranslation(path, expected, length);

  if (extra) {
    veskFSUnmountPath(name.c_str());
    FUZZ_CHECK(veskfs::GetMountTable().size() == fixture.mounts.size());
  }
  return 0;
}
