// A line on standard error, rewritten in place, while a large copy runs; only
// on a terminal, where someone watches it.
#ifndef VESK_PROGRESS_H
#define VESK_PROGRESS_H

#include <cstdint>

namespace vesk {

class Progress {
 public:
  // size: the source's size, -1 when the library cannot tell it.
  explicit Progress(int64_t size);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(uint64_t copied);

 private:
  static constexpr int64_t kFrom = 8 * 1024 * 1024;  // smaller copies are over at once
  bool terminal_;
  int64_t size_;
  int last_ = -1;
  bool shown_ = false;
};

}  // namespace vesk

#endif  // VESK_PROGRESS_H
