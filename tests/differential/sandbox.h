// The differential driver's sandbox: a fresh temporary directory per seed with
// the same plain names on every build, the seeded random bytes they hold, and
// the listing of what it holds at the end.
#ifndef VESKFS_TESTS_DIFFERENTIAL_SANDBOX_H
#define VESKFS_TESTS_DIFFERENTIAL_SANDBOX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace veskfs::differential {

// A small seeded generator (splitmix64): the same numbers on every build and
// every standard library, which std::uniform_int_distribution does not promise.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // A number in [0, n); n > 0.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  std::string Bytes(size_t count);
  template <typename T, size_t N>
  const T& Pick(const T (&choices)[N]) {
    return choices[Below(static_cast<uint32_t>(N))];
  }

 private:
  uint64_t state_;
};

// FNV-1a over bytes, as 16 hex digits.
std::string Hash(const void* data, size_t size);

// The names every sequence starts with, under dir (see sandbox.cpp for the
// layout and why each name is there), with contents of sizes drawn from rng.
void MakeFixture(const test::TempDir& dir, Rng& rng);

// Every entry under dir in byte order, a line each: "name/" for a directory,
// "name size hash" for a file.
std::vector<std::string> Listing(const test::TempDir& dir);

}  // namespace veskfs::differential

#endif  // VESKFS_TESTS_DIFFERENTIAL_SANDBOX_H
