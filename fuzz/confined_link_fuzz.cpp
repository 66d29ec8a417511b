// Paths under roots that limit links, over a tree with links that lead out of
// the root, back into it, to a link, to nothing and round in a loop: no path
// that a confined root (VESKFS_MOUNT_CONFINED) accepts may resolve outside it,
// and no path that a root mounted with VESKFS_MOUNT_NO_LINKS accepts may pass
// through a link. Asked of veskFSCreateStub in mode 0, veskFSStat and
// veskFSVeskToSyspath; every file outside the root holds a text that no file
// inside holds, so a read tells which side the open reached.
//
// Mode 0 only: the tree stays as it was made. Input: one byte whose low bit
// chooses the walk of one component at a time that stands in for openat2
// where a kernel lacks it (the table's resolveBeneath faulted away), then the
// path up to the first NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/error.h"
#include "fuzz_tree.h"
#include "os/os.h"
#include "veskfs.h"

namespace {

namespace fs = std::filesystem;
using veskfs::fuzz::FuzzTree;

constexpr char kOutside[] = "OUTSIDE";

struct Fixture {
  FuzzTree tree;
  std::string root;

  Fixture() {
    tree.WriteFile("secret.txt", kOutside);
    tree.WriteFile("outdir/o.txt", kOutside);
    tree.WriteFile("root/f.txt", "inside");
    tree.WriteFile("root/sub/s.txt", "sub");
    root = tree / "root";
    const struct {
      const char* at;
      std::string target;
    } links[] = {
        {"out", "../secret.txt"},
        {"out_abs", tree / "secret.txt"},
        {"dir_out", "../outdir"},
        {"sub/mid", "../../outdir"},
        {"chain", "out"},
        {"in", "f.txt"},
        {"dir_in", "sub"},
        {"sub/up", ".."},
        {"sub/to_in", "../f.txt"},
        {"nowhere", "../missing.txt"},
        {"loop_a", "loop_b"},
        {"loop_b", "loop_a"},
        {"sub/deep_out", "up/dir_out"},
        {"in_abs", root + "/f.txt"},
    };
    for (const auto& link : links) {
      std::error_code failed;
      fs::create_symlink(link.target, root + "/" + link.at, failed);
      if (failed) veskfs::fuzz::Fail("cannot make a fixture link");
    }
    if (!veskFSMount("jail:", root.c_str(), VESKFS_MOUNT_CONFINED) ||
        !veskFSMount("bare:", root.c_str(), VESKFS_MOUNT_NO_LINKS))
      veskfs::fuzz::Fail("cannot mount the fixture");
  }
};

// Whether the existing entry at path, links followed, lies in root or under it.
bool ResolvesInside(const std::string& path, const std::string& root) {
  std::error_code failed;
  const fs::path resolved = fs::weakly_canonical(path, failed);
  if (failed) return true;  // nothing there to reach
  const std::string text = resolved.string();
  return text == root || text.compare(0, root.size() + 1, root + "/") == 0;
}

// Whether some component of the translation, from the root on, is a link.
bool PassesALink(const std::string& translated, const std::string& root) {
  std::string at = root;
  size_t start = root.size() + 1;
  while (start < translated.size()) {
    size_t end = translated.find('/', start);
    if (end == std::string::npos) end = translated.size();
    at = translated.substr(0, end);
    std::error_code failed;
    if (fs::is_symlink(fs::symlink_status(at, failed))) return true;
    start = end + 1;
  }
  return false;
}

std::string Read(StreamStub* stub) {
  std::string data;
  char buffer[64];
  uint32_t got;
  while ((got = stub->read(stub->file, buffer, sizeof buffer)) > 0) data.append(buffer, got);
  return data;
}

void Check(const std::string& name, const std::string& rest, const std::string& root,
           bool confined) {
  const std::string veskPath = name + rest;
  if (StreamStub* stub = veskFSCreateStub(veskPath.c_str(), 0)) {
    FUZZ_CHECK(Read(stub) != kOutside);
    veskFSDeleteStub(stub);
  }
  char translated[4096];
  const uint32_t length = veskFSVeskToSyspath(veskPath.c_str(), translated, sizeof translated);
  if (length > 0 && length < sizeof translated) {
    const std::string text(translated, length);
    if (confined) {
      FUZZ_CHECK(ResolvesInside(text, root));
    } else {
      FUZZ_CHECK(!PassesALink(text, root));
    }
  }
  veskfsInfo info;
  if (veskFSStat(veskPath.c_str(), &info) && length > 0 && length < sizeof translated && confined) {
    FUZZ_CHECK(ResolvesInside(std::string(translated, length), root));
  }
}

veskfs::ErrorCode NoOpenat2(const char*, const char*, uint32_t) {
  return veskfs::ErrorCode::kNotSupported;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (size == 0) return 0;
  veskfs::platform::Calls().resolveBeneath =
      (data[0] & 1) != 0 ? NoOpenat2 : veskfs::platform::DefaultCalls().resolveBeneath;
  ++data, --size;
  const char* text = reinterpret_cast<const char*>(data);
  const std::string rest(text, strnlen(text, size));
  Check("jail:", rest, fixture.root, true);
  // Without CONFINED a ".." may climb out of the root, where links are not
  // the fixture's: such inputs are left to the confined mount.
  if (rest.find("..") == std::string::npos) Check("bare:", rest, fixture.root, false);
  return 0;
}
