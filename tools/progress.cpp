/*
 * Rewrites one terminal line as a copy reports its running byte total, and ends that line on
 * destruction if anything was printed.
 */
#include "progress.h"

#include <cstdio>

#include "os.h"

namespace vesk {

Progress::Progress(int64_t size) : terminal_(StderrIsTerminal()), size_(size) {}

Progress::~Progress() {
  if (shown_) std::fputc('\n', stderr);
}

void Progress::Update(uint64_t copied) {
  if (!terminal_) return;
  if (size_ >= 0) {
    if (size_ < kFrom) return;
    // Rounded down: 4 MiB of 16 MiB gives 25. The check above keeps size_ at kFrom or more, so the
    // divisor is never zero.
    const int percent = static_cast<int>(copied * 100 / static_cast<uint64_t>(size_));
    if (percent == last_) return;
    last_ = percent;
    std::fprintf(stderr, "\rvesk: copied %llu of %lld bytes (%d%%)",
                 static_cast<unsigned long long>(copied), static_cast<long long>(size_), percent);
  } else {
    // The library could not tell the size: bytes only.
    const int step = static_cast<int>(copied / kFrom);
    if (step == 0 || step == last_) return;
    last_ = step;
    std::fprintf(stderr, "\rvesk: copied %llu bytes", static_cast<unsigned long long>(copied));
  }
  shown_ = true;
}

}  // namespace vesk
