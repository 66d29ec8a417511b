// The error channel: one slot per thread, set only by failures, a sentence for
// every code.
#include "core/error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace veskfs {
namespace {

// Drives the last-error slot through the C++ calls and through the exported functions, and checks
// the text given for each code. Each test that sets the slot clears it before it ends, since the
// slot outlives the test and the next one on the same thread would inherit the failure.
TEST(ErrorChannel, KeepsTheLastFailureUntilCleared) {
  ClearError();
  EXPECT_EQ(LastError(), ErrorCode::kNone);
  SetError(ErrorCode::kNotFound);
  SetError(ErrorCode::kIsADirectory);
  EXPECT_EQ(LastError(), ErrorCode::kIsADirectory) << "the latest failure counts";
  EXPECT_EQ(Fail(ErrorCode::kNotMounted, -7), -7) << "Fail hands back the failure value";
  EXPECT_EQ(LastError(), ErrorCode::kNotMounted);
  ClearError();
  EXPECT_EQ(LastError(), ErrorCode::kNone);
}

TEST(ErrorChannel, EachThreadHasItsOwnSlot) {
  SetError(ErrorCode::kNoSpace);
  // Starts at a code neither read should give, so a read that never happened fails the checks
  // below.
  ErrorCode seenAtStart = ErrorCode::kIo;
  ErrorCode seenAfterSet = ErrorCode::kIo;
  std::thread other([&] {
    seenAtStart = LastError();
    SetError(ErrorCode::kTooManyOpenFiles);
    seenAfterSet = LastError();
  });
  // The lambda writes these locals by reference, so they may be read only after the join.
  other.join();
  EXPECT_EQ(seenAtStart, ErrorCode::kNone) << "a new thread starts with no error";
  EXPECT_EQ(seenAfterSet, ErrorCode::kTooManyOpenFiles);
  EXPECT_EQ(LastError(), ErrorCode::kNoSpace) << "another thread's failure is not this one's";
  ClearError();
}

TEST(ErrorChannel, ExportsReadAndClearTheSameSlot) {
  SetError(ErrorCode::kPermissionDenied);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
  veskfsClearError();
  EXPECT_EQ(LastError(), ErrorCode::kNone);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NONE);
}

TEST(ErrorChannel, EveryCodeHasItsOwnSentence) {
  std::set<std::string> seen;
  // Relies on the codes running without gaps; one added past the upper bound needs the bound moved
  // here and below.
  for (int32_t code = VESKFS_ERR_NONE; code <= VESKFS_ERR_NOT_SUPPORTED; ++code) {
    const char* text = veskfsErrorText(code);
    // Stops the test here, as strlen and the set cannot take a null pointer.
    ASSERT_NE(text, nullptr) << code;
    EXPECT_GT(std::strlen(text), 0u) << code;
    EXPECT_STRNE(text, "unknown error") << code;
    EXPECT_TRUE(seen.insert(text).second) << "two codes share \"" << text << "\"";
  }
  EXPECT_STREQ(veskfsErrorText(VESKFS_ERR_NOT_FOUND), "no such file or directory");
  EXPECT_STREQ(veskfsErrorText(VESKFS_ERR_NOT_MOUNTED), "not mounted");
  // One step outside each end of the range, then the extremes.
  for (const int32_t other : {-1, VESKFS_ERR_NOT_SUPPORTED + 1, INT32_MIN, INT32_MAX}) {
    EXPECT_STREQ(veskfsErrorText(other), "unknown error") << other;
  }
}

}  // namespace
}  // namespace veskfs
