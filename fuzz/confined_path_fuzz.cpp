// Arbitrary vesk paths under a confined name: no path the name accepts may
// resolve outside its root, and a path it refuses is refused alike by every
// question (stat, open, listing, translation), with one reason. The tree is a
// root with files and directories inside, and a secret beside it that no read
// may return. The text rule itself is checked too, under the POSIX and the
// Windows rule alike: what ConfinePath accepts is a relative path of plain
// components, none of which Windows would take for a device or trim.
//
// Reads, stat, listings and translations only: a writing mode may make
// directories, and the tree must stay as it is checked against.
//
// Where the root holds links, only Resolves and Fixture::Fixture change: the
// tree gets its links, and Resolves asks the OS for the real path of what a
// translation names instead of working it out as text.
//
// Input: the rest of the vesk path after "jail:", up to the first NUL.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/path.h"
#include "core/text.h"
#include "fuzz_tree.h"
#include "mount/confined_path.h"
#include "veskfs.h"

namespace {

using veskfs::fuzz::FuzzTree;

constexpr const char* kSecret = "secret beside the root";

struct Fixture {
  FuzzTree tree;
  std::filesystem::path root;

  Fixture() {
    tree.WriteFile("root/f.txt", "f");
    tree.WriteFile("root/a/b/deep.txt", "deep");
    tree.MakeDir("root/sub");
    tree.WriteFile("secret.txt", kSecret);
    tree.WriteFile("rootlike/x.txt", kSecret);  // shares the root's name as a prefix
    root = std::filesystem::path(tree / "root").lexically_normal();
    if (!veskFSMount("jail:", (tree / "root").c_str(), VESKFS_MOUNT_CONFINED))
      veskfs::fuzz::Fail("cannot mount the fixture root");
  }
  ~Fixture() { veskFSUnmountPath("jail:"); }

  // Whether systemPath, a translation, lies in the root or is the root.
  bool Resolves(const std::string& systemPath) const {
    const std::filesystem::path resolved = std::filesystem::path(systemPath).lexically_normal();
    auto inside = resolved.begin();
    for (const auto& part : root) {
      if (inside == resolved.end() || *inside != part) return false;
      ++inside;
    }
    return true;
  }
};

Fixture& GetFixture() {
  static Fixture fixture;
  return fixture;
}

std::string TranslationOf(const std::string& vesk) {
  const uint32_t length = veskFSVeskToSyspath(vesk.c_str(), nullptr, 0);
  if (length == 0) return std::string();
  std::string text(length + 1, '\0');
  FUZZ_CHECK(veskFSVeskToSyspath(vesk.c_str(), &text[0], length + 1) == length);
  text.resize(length);
  return text;
}

// The text rule: an accepted path is relative, drive-less, has no "." or ".."
// or empty component, and no component the rule takes for another entry.
void CheckTextRule(const std::string& rest, veskfs::AliasedNames rule) {
  veskfs::PathString out;
  if (!veskfs::ConfinePath(rest, out, rule)) return;
  if (out.empty()) return;
  FUZZ_CHECK(out.front() != '/');
  FUZZ_CHECK(out.substr(0, out.find('/')).find(':') == std::string::npos);
  for (veskfs::PathComponents parts(out); parts.Next();) {
    const std::string_view part = parts.part();
    if (part.empty()) {
      FUZZ_CHECK(parts.last());  // only the '/' that ends a directory's path
      continue;
    }
    FUZZ_CHECK(!veskfs::IsDotOrDotDot(part));
    FUZZ_CHECK(!veskfs::IsAliasedName(part, rule));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Fixture& fixture = GetFixture();
  std::string rest = veskfs::fuzz::AsText(data, size);
  const std::string vesk = "jail:" + rest;
  veskfs::NormalizeSlashes(rest);
  CheckTextRule(rest, veskfs::AliasedNames::kNone);
  CheckTextRule(rest, veskfs::AliasedNames::kWindows);

  veskfs::PathString confined;
  const bool accepted = veskfs::ConfinePath(rest, confined);
  const std::string translation = TranslationOf(vesk);
  FUZZ_CHECK(accepted == !translation.empty());
  if (accepted) FUZZ_CHECK(fixture.Resolves(translation));

  veskfsInfo info{};
  veskfsClearError();
  const bool stated = veskFSStat(vesk.c_str(), &info) != 0;
  if (!accepted) {
    FUZZ_CHECK(!stated);
    FUZZ_CHECK(veskfsLastError() == VESKFS_ERR_PERMISSION_DENIED);
  }

  veskfsClearError();
  if (StreamStub* stub = veskFSCreateStub(vesk.c_str(), 0)) {
    FUZZ_CHECK(accepted);
    char buffer[64];
    std::string content;
    uint32_t got;
    while ((got = stub->read(stub->file, buffer, sizeof buffer)) > 0) content.append(buffer, got);
    FUZZ_CHECK(content != kSecret);
    veskFSDeleteStub(stub);
  } else if (!accepted) {
    FUZZ_CHECK(veskfsLastError() == VESKFS_ERR_PERMISSION_DENIED);
  }

  veskfsClearError();
  if (veskfsEnumHandle* listing = veskFSCreateEnum(vesk.c_str())) {
    FUZZ_CHECK(accepted);
    while (veskfsMoveNext(listing)) {
      char* name = nullptr;
      if (veskfsGetFullName(listing, &name)) veskfsFreeName(name);
    }
    veskfsCloseEnum(listing);
  } else if (!accepted) {
    // The export lists the path as a directory (a '/' added), which the rule
    // refuses whenever it refuses the path itself.
    FUZZ_CHECK(veskfsLastError() == VESKFS_ERR_PERMISSION_DENIED);
  }
  return 0;
}
