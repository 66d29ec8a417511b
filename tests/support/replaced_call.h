// One entry of the platform table replaced, by name, for the life of the
// object; the entry it found is put back when it ends:
//   const ReplacedCall reads(&platform::Syscalls::readNext, CountingReadNext);
#ifndef VESKFS_TESTS_SUPPORT_REPLACED_CALL_H
#define VESKFS_TESTS_SUPPORT_REPLACED_CALL_H

#include "os/os.h"

namespace veskfs::test {

template <typename Entry>
class ReplacedCall {
 public:
  ReplacedCall(Entry platform::Syscalls::*entry, Entry replacement)
      : entry_(entry), found_(platform::Calls().*entry) {
    platform::Calls().*entry_ = replacement;
  }
  ~ReplacedCall() { platform::Calls().*entry_ = found_; }
  ReplacedCall(const ReplacedCall&) = delete;
  ReplacedCall& operator=(const ReplacedCall&) = delete;

  // The entry that was there before: the OS's call, for a replacement that
  // passes calls on.
  Entry found() const { return found_; }

 private:
  Entry platform::Syscalls::*const entry_;
  const Entry found_;
};

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_REPLACED_CALL_H
