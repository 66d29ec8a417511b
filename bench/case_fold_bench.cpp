// The case fold of case-insensitive lookups: FoldCase (the library's table)
// beside the OS table's foldCase (the C library's towupper_l/towlower_l on
// POSIX, LCMapStringW on Windows), each folding the same million code points.
// The mix is that of names: mostly ASCII, then Latin, Greek, Cyrillic, CJK,
// and code points past 16 bits. Each repetition times the two back to back
// and keeps their ratio (bench/paired.h).
//
//   veskfs_case_fold_bench [--repetitions=N] [--min-time=SECONDS]
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/case_fold.h"
#include "os/os.h"
#include "paired.h"

namespace {

constexpr uint64_t kCodePoints = 1000000;

std::vector<char32_t> MixedCodePoints() {
  const struct {
    char32_t first, last;
    unsigned weight;
  } ranges[] = {
      {0x20, 0x7E, 60},       // ASCII
      {0xC0, 0x24F, 12},      // Latin-1 letters, Latin Extended-A and -B
      {0x391, 0x3C9, 6},      // Greek
      {0x410, 0x44F, 8},      // Cyrillic
      {0x4E00, 0x9FFF, 8},    // CJK
      {0x10400, 0x1044F, 3},  // Deseret
      {0x1F600, 0x1F64F, 3},  // emoji
  };
  std::vector<unsigned> weights;
  for (const auto& range : ranges) weights.push_back(range.weight);
  std::mt19937 random(20270102u);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::vector<char32_t> out(kCodePoints);
  for (char32_t& c : out) {
    const auto& range = ranges[pick(random)];
    c = std::uniform_int_distribution<char32_t>(range.first, range.last)(random);
  }
  return out;
}

const std::vector<char32_t>& Input() {
  static const std::vector<char32_t> input = MixedCodePoints();
  return input;
}

// A batch folds the whole input; the sum of the folds keeps the work.
template <typename Fold>
std::unique_ptr<bench::Runner> Folding(Fold fold) {
  return bench::MakeRunner([fold] {
    uint32_t sum = 0;
    for (char32_t c : Input()) sum += static_cast<uint32_t>(fold(c));
    bench::Keep(&sum);
    return kCodePoints;
  });
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  for (int i = 1; i < argc; ++i) {
    if (!bench::TakeOption(argv[i], options) || !options.Valid()) {
      std::fprintf(stderr, "usage: %s [--repetitions=N] [--min-time=SECONDS]\n", argv[0]);
      return 2;
    }
  }
  std::vector<bench::Row> rows;
  bench::AddRow(
      rows, "F1", "fold 1 M mixed code points", "code point", kCodePoints,
      {{"FoldCase", [] { return Folding(veskfs::FoldCase); }},
       {"os foldCase",
        [] { return Folding([](char32_t c) { return veskfs::platform::calls().foldCase(c); }); }}});
  std::printf("case fold table: Unicode %s\n", veskfs::CaseFoldVersion());
  bench::Measure(rows, options.filter, options.repetitions, options.minSeconds);
  bench::PrintRatios(rows, options.filter, true);
  return 0;
}
