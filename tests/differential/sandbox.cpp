#include "sandbox.h"

#include <algorithm>
#include <filesystem>

#include "support/zip_writer.h"

namespace veskfs::differential {

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string Rng::Bytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t at = 0; at < count; at += 8) {
    uint64_t word = Next();
    for (size_t i = at; i < count && i < at + 8; ++i, word >>= 8) {
      bytes[i] = static_cast<char>(word & 0xFF);
    }
  }
  return bytes;
}

std::string Hash(const void* data, size_t size) {
  uint64_t hash = 0xCBF29CE484222325ull;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = kDigits[hash & 0xF];
  return text;
}

namespace {

// Sizes on both sides of the buffers the builds use (4 KiB, 64 KiB).
size_t FixtureSize(Rng& rng) {
  static const size_t kSizes[] = {0, 1, 100, 4096, 5000, 65536, 70000};
  return rng.Below(4) == 0 ? rng.Below(9000) : rng.Pick(kSizes);
}

}  // namespace

void MakeFixture(const test::TempDir& dir, Rng& rng) {
  // Plain names, reached through the directory handles, full paths and "app:".
  for (const char* name : {"a.txt", "b.bin", "d/e.txt", "g/h/i.dat"}) {
    dir.WriteFile(name, rng.Bytes(FixtureSize(rng)));
  }
  // The two roots of "lay:": x.txt in both, y.txt and sub/ only in the later.
  dir.WriteFile("lo/x.txt", rng.Bytes(FixtureSize(rng)));
  dir.WriteFile("hi/x.txt", rng.Bytes(FixtureSize(rng)));
  dir.WriteFile("hi/y.txt", rng.Bytes(FixtureSize(rng)));
  dir.WriteFile("hi/sub/w.txt", rng.Bytes(FixtureSize(rng)));
  // The root of "ci:", reached only through that mount, in any spelling.
  dir.WriteFile("ci/Data/File.txt", rng.Bytes(FixtureSize(rng)));
  // "zip:": one stored and one deflated entry.
  std::vector<test::ZipMember> members;
  members.emplace_back("r.txt", rng.Bytes(FixtureSize(rng)));
  members.emplace_back("dir/s.bin", rng.Bytes(FixtureSize(rng)), true);
  dir.WriteFile("pack.zip", test::MakeZip(members));
}

std::vector<std::string> Listing(const test::TempDir& dir) {
  namespace fs = std::filesystem;
  const fs::path root = test::U8(dir.path());
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_u8string();
    if (entry.is_directory()) {
      lines.push_back(name + "/");
    } else {
      const std::string content = dir.ReadFile(name);
      lines.push_back(name + " " + std::to_string(content.size()) + " " +
                      Hash(content.data(), content.size()));
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace veskfs::differential
