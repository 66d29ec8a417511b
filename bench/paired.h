// Paired measurement, shared by the native benchmark and the Windows one.
//
// A row is one workload done several ways: the library first, then the
// baselines it is compared with. Each repetition sets every way of a row up,
// times them back to back (the way that goes first turns with the
// repetition), and keeps the ratio library/baseline of that repetition. The
// figure reported is the median of those per-repetition ratios: the two sides
// of one ratio ran within a fraction of a second of each other, so a slow
// spell of the machine (its CPU speed is bimodal) falls on both, where a
// best-of or a ratio of medians would mix a fast spell of one side with a
// slow one of the other. The spread of the ratios says how noisy a row was.
#ifndef VESKFS_BENCH_PAIRED_H
#define VESKFS_BENCH_PAIRED_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace bench {

// Keeps the compiler from dropping work whose result is never read.
inline void Keep(const void* pointer) {
  asm volatile("" : : "g"(pointer) : "memory");
}

// One way of one workload, set up and ready. Prepare runs before every batch
// outside the timing (W3 removes its output there); Batch runs the workload
// once and returns how many of its operations did what they should.
class Runner {
 public:
  virtual ~Runner() = default;
  virtual void Prepare() {}
  virtual uint64_t Batch() = 0;
};

template <typename BatchFn, typename PrepareFn, typename EndFn>
class FnRunner final : public Runner {
 public:
  FnRunner(BatchFn batch, PrepareFn prepare, EndFn end)
      : batch_(std::move(batch)), prepare_(std::move(prepare)), end_(std::move(end)) {}
  ~FnRunner() override { end_(); }
  void Prepare() override { prepare_(); }
  uint64_t Batch() override { return batch_(); }

 private:
  BatchFn batch_;
  PrepareFn prepare_;
  EndFn end_;
};

template <typename BatchFn, typename EndFn, typename PrepareFn>
std::unique_ptr<Runner> MakeRunner(BatchFn batch, EndFn end, PrepareFn prepare) {
  return std::make_unique<FnRunner<BatchFn, PrepareFn, EndFn>>(std::move(batch), std::move(prepare),
                                                               std::move(end));
}
template <typename BatchFn, typename EndFn>
std::unique_ptr<Runner> MakeRunner(BatchFn batch, EndFn end) {
  return MakeRunner(std::move(batch), std::move(end), [] {});
}
template <typename BatchFn>
std::unique_ptr<Runner> MakeRunner(BatchFn batch) {
  return MakeRunner(std::move(batch), [] {});
}

using MakeFn = std::function<std::unique_ptr<Runner>()>;

struct Way {
  std::string name;  // "veskfs", "libc", ...
  MakeFn make;
  double target = 0;  // bound on library/this way; 0 for none (and for the library itself)
};

struct Row {
  std::string id;         // "W1", "W2a", ...
  std::string what;       // the workload
  std::string unit;       // what one operation is
  uint64_t ops = 0;       // operations per batch
  std::vector<Way> ways;  // ways[0] is the library

  // Filled by Measure.
  std::vector<std::vector<double>> nsPerOp;  // [way][repetition]
  std::vector<std::vector<double>> ratios;   // [way][repetition], library/way; [0] unused
  std::string error;
};

// The options every host takes: --fixture=DIR, --filter=REGEX,
// --repetitions=N, --min-time=SECONDS, and --library=PATH --against=PATH to
// run the rows against two builds of the library (bench/library.h).
struct Options {
  std::string fixture;
  std::string filter;
  std::string library;  // the new build
  std::string against;  // the old build
  int repetitions = 11;
  double minSeconds = 0.2;
  bool Valid() const { return repetitions >= 1 && minSeconds >= 0; }
};

// The text after option ("--name=") when arg starts with it, else null.
inline const char* OptionValue(const std::string& arg, const char* option) {
  const size_t n = std::char_traits<char>::length(option);
  return arg.compare(0, n, option) == 0 ? arg.c_str() + n : nullptr;
}

// Takes arg into options when it is one of theirs; false when it is not.
inline bool TakeOption(const std::string& arg, Options& options) {
  if (const char* v = OptionValue(arg, "--fixture="))
    options.fixture = v;
  else if (const char* v = OptionValue(arg, "--filter="))
    options.filter = v;
  else if (const char* v = OptionValue(arg, "--repetitions="))
    options.repetitions = std::atoi(v);
  else if (const char* v = OptionValue(arg, "--min-time="))
    options.minSeconds = std::atof(v);
  else if (const char* v = OptionValue(arg, "--library="))
    options.library = v;
  else if (const char* v = OptionValue(arg, "--against="))
    options.against = v;
  else
    return false;
  return true;
}

inline void AddRow(std::vector<Row>& rows, const std::string& id, const std::string& what,
                   const std::string& unit, uint64_t ops, std::vector<Way> ways) {
  Row row;
  row.id = id;
  row.what = what;
  row.unit = unit;
  row.ops = ops;
  row.ways = std::move(ways);
  rows.push_back(std::move(row));
}

inline std::string CaseName(const Row& row, size_t way) {
  return row.id + "/" + row.ways[way].name;
}

// The rows --filter selects: an extended regular expression searched in
// "row/way" names ("W1/veskfs"); a leading '-' selects the others.
inline bool Selected(const Row& row, const std::string& filter) {
  if (filter.empty()) return true;
  const bool negated = filter[0] == '-';
  const std::regex pattern(negated ? filter.substr(1) : filter, std::regex::extended);
  for (size_t w = 0; w < row.ways.size(); ++w)
    if (std::regex_search(CaseName(row, w), pattern) != negated) return true;
  return false;
}

// Times one way: batches until minSeconds have gone by (at least one), each
// after its Prepare; returns nanoseconds per operation, or -1 when an operation
// failed.
inline double TimeWay(Runner& runner, uint64_t ops, double minSeconds) {
  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  uint64_t batches = 0;
  const auto budget = std::chrono::duration<double>(minSeconds);
  do {
    runner.Prepare();
    const Clock::time_point start = Clock::now();
    const uint64_t ok = runner.Batch();
    spent += Clock::now() - start;
    if (ok != ops) return -1;
    ++batches;
  } while (spent < budget);
  return std::chrono::duration<double, std::nano>(spent).count() /
         (static_cast<double>(batches) * static_cast<double>(ops));
}

// Times the ways of one row batch by batch in turn, each batch after its
// Prepare, until every way has run minSeconds (at least one batch each): a
// slow spell of the machine then falls on all of them, where timing one way
// for minSeconds and then the next lets it fall on one. Fills ns[w] with
// nanoseconds per operation; false when an operation of way *failed failed.
inline bool TimeInterleaved(std::vector<std::unique_ptr<Runner>>& runners,
                            const std::vector<size_t>& order, uint64_t ops, double minSeconds,
                            std::vector<double>& ns, size_t* failed) {
  using Clock = std::chrono::steady_clock;
  const auto budget = std::chrono::duration<double>(minSeconds);
  std::vector<Clock::duration> spent(runners.size());
  uint64_t rounds = 0;
  bool more = true;
  while (more) {
    more = false;
    for (const size_t w : order) {
      runners[w]->Prepare();
      const Clock::time_point start = Clock::now();
      const uint64_t ok = runners[w]->Batch();
      spent[w] += Clock::now() - start;
      if (ok != ops) {
        *failed = w;
        return false;
      }
      more = more || spent[w] < budget;
    }
    ++rounds;
  }
  for (const size_t w : order)
    ns[w] = std::chrono::duration<double, std::nano>(spent[w]).count() /
            (static_cast<double>(rounds) * static_cast<double>(ops));
  return true;
}

// Runs every selected row `repetitions` times, the rows in a new random order
// each repetition. interleaved: the ways of a row are all set up at once and
// take turns batch by batch (TimeInterleaved); for ways that share no state,
// such as two builds of the library. Progress goes to stderr.
inline void Measure(std::vector<Row>& rows, const std::string& filter, int repetitions,
                    double minSeconds, bool interleaved = false) {
  std::vector<Row*> order;
  for (Row& row : rows) {
    if (!Selected(row, filter)) continue;
    row.nsPerOp.assign(row.ways.size(), {});
    row.ratios.assign(row.ways.size(), {});
    order.push_back(&row);
  }
  std::mt19937 random(20261224u);
  for (int r = 0; r < repetitions; ++r) {
    std::shuffle(order.begin(), order.end(), random);
    std::fprintf(stderr, "repetition %d/%d:", r + 1, repetitions);
    for (Row* row : order) {
      if (!row->error.empty()) continue;
      std::fprintf(stderr, " %s", row->id.c_str());
      std::fflush(stderr);
      const size_t n = row->ways.size();
      std::vector<double> ns(n, 0);
      std::vector<size_t> turn(n);
      for (size_t k = 0; k < n; ++k) turn[k] = (k + static_cast<size_t>(r)) % n;
      if (interleaved) {
        std::vector<std::unique_ptr<Runner>> runners(n);
        for (const size_t w : turn) {
          runners[w] = row->ways[w].make();
          if (r == 0) runners[w]->Batch();  // warm caches once, untimed
        }
        size_t failed = 0;
        if (!TimeInterleaved(runners, turn, row->ops, minSeconds, ns, &failed))
          row->error = CaseName(*row, failed) + ": an operation failed";
      }
      for (size_t k = 0; !interleaved && k < n && row->error.empty(); ++k) {
        const size_t w = turn[k];
        std::unique_ptr<Runner> runner = row->ways[w].make();
        if (r == 0) runner->Batch();  // warm caches once, untimed
        ns[w] = TimeWay(*runner, row->ops, minSeconds);
        if (ns[w] < 0) row->error = CaseName(*row, w) + ": an operation failed";
      }
      if (!row->error.empty()) continue;
      for (size_t w = 0; w < n; ++w) {
        row->nsPerOp[w].push_back(ns[w]);
        if (w > 0) row->ratios[w].push_back(ns[0] / ns[w]);
      }
    }
    std::fprintf(stderr, "\n");
  }
}

inline double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const size_t low = static_cast<size_t>(at);
  const size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

inline double Median(const std::vector<double>& values) {
  return Quantile(values, 0.5);
}

inline std::string TimeText(double ns) {
  char text[32];
  if (ns <= 0)
    std::snprintf(text, sizeof text, "-");
  else if (ns < 1e3)
    std::snprintf(text, sizeof text, "%.1f ns", ns);
  else if (ns < 1e6)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  return text;
}

// The ratio table: per row and baseline the median of the per-repetition
// ratios, their quartiles and extremes (the noise), and the target with met or
// missed. withTimes adds each way's median time per operation, which only
// compares within this run. comparing: the rows ran a new build of the
// library against an old one, and a ratio new/old within its target is
// within noise.
inline void PrintRatios(const std::vector<Row>& rows, const std::string& filter, bool withTimes,
                        bool comparing = false) {
  const char* const metText = comparing ? "within noise" : "met";
  const char* const missedText = comparing ? "OUTSIDE noise" : "MISSED";
  const int verdictWidth = comparing ? 13 : 6;
  std::printf("%-5s %-50s %-18s %7s %15s %15s %7s %-*s", "row", "workload", "baseline", "ratio",
              "quartiles", "min..max", "target", verdictWidth, comparing ? "verdict" : "met");
  if (withTimes) std::printf(" %11s %11s", "library/op", "baseline/op");
  std::printf("\n");
  std::vector<std::string> missed, errors;
  for (const Row& row : rows) {
    if (!Selected(row, filter)) continue;
    if (!row.error.empty()) {
      errors.push_back(row.error);
      continue;
    }
    for (size_t w = 1; w < row.ways.size(); ++w) {
      const std::vector<double>& ratios = row.ratios[w];
      if (ratios.empty()) continue;
      const double median = Median(ratios);
      char quartiles[32], extremes[32], target[16] = "-";
      std::snprintf(quartiles, sizeof quartiles, "%.3f..%.3f", Quantile(ratios, 0.25),
                    Quantile(ratios, 0.75));
      std::snprintf(extremes, sizeof extremes, "%.3f..%.3f", Quantile(ratios, 0),
                    Quantile(ratios, 1));
      const char* met = "-";
      if (row.ways[w].target > 0) {
        std::snprintf(target, sizeof target, "<=%.2f", row.ways[w].target);
        met = median <= row.ways[w].target ? metText : missedText;
        if (median > row.ways[w].target) missed.push_back(CaseName(row, w));
      }
      std::printf("%-5s %-50s %-18s %7.3f %15s %15s %7s %-*s", w == 1 ? row.id.c_str() : "",
                  w == 1 ? row.what.c_str() : "", row.ways[w].name.c_str(), median, quartiles,
                  extremes, target, verdictWidth, met);
      if (withTimes)
        std::printf(" %11s %11s", TimeText(Median(row.nsPerOp[0])).c_str(),
                    TimeText(Median(row.nsPerOp[w])).c_str());
      std::printf("\n");
    }
  }
  std::printf(
      "\nratio: the median over the repetitions of %s\n"
      "in each repetition; quartiles and min..max of those ratios show how noisy a row was.\n",
      comparing ? "new/old, two builds of the library timed batch by batch in turn"
                : "library/baseline, both timed back to back");
  std::printf("%s: %zu %s%s", comparing ? "rows" : "targets", missed.size(),
              comparing ? "outside noise" : "missed", missed.empty() ? "" : ":");
  for (const std::string& name : missed) std::printf(" %s", name.c_str());
  std::printf("\n");
  for (const std::string& error : errors) std::printf("error: %s\n", error.c_str());
}

}  // namespace bench

#endif  // VESKFS_BENCH_PAIRED_H
