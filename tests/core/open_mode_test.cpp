// The numbers a host opens and moves in files by: every open mode, the seek
// origins, and the 31-bit position of the classic Tell.
#include "core/open_mode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "core/error.h"

namespace veskfs {
namespace {

std::string Stream(const OpenMode& mode) {
  return mode.stream == nullptr ? "(none)" : std::string(mode.stream);
}

TEST(DecodeOpenMode, ReadsTheLowThreeBitsOfEveryNumberThatIsNotNegative) {
  using A = OpenAccess;
  const struct {
    int32_t number;
    const char* stream;
    OpenAccess access;
    bool appends;
    bool makesDirectories;  // as written 0 to 5
  } modes[] = {
      {0, "rb", A::kRead, false, false},      {1, "wb", A::kWrite, false, true},
      {2, "ab", A::kWrite, true, true},       {3, "rb+", A::kReadWrite, false, false},
      {4, "wb+", A::kReadWrite, false, true}, {5, "ab+", A::kReadWrite, true, true},
  };
  // Above 7 a number is its low three bits, and every one makes directories
  // (8 and 11 too, though they open as "rb" and "rb+"); 6 and 7 name no mode.
  for (const int32_t above : {0, 8, 16, 1 << 20, INT32_MAX - 7}) {
    for (const auto& m : modes) {
      const int32_t number = above + m.number;
      SCOPED_TRACE(number);
      OpenMode mode{};
      ASSERT_TRUE(DecodeOpenMode(number, &mode));
      EXPECT_EQ(Stream(mode), m.stream);
      EXPECT_EQ(mode.access, m.access);
      EXPECT_EQ(mode.writes(), m.access != OpenAccess::kRead);
      EXPECT_EQ(mode.appends, m.appends);
      EXPECT_EQ(mode.creates, m.stream[0] != 'r');
      EXPECT_EQ(mode.empties, m.stream[0] == 'w');
      EXPECT_EQ(mode.makesDirectories, above == 0 ? m.makesDirectories : true);
    }
    for (const int32_t none : {above + 6, above + 7}) {
      OpenMode mode{"untouched", OpenAccess::kReadWrite, true, true, true, true};
      EXPECT_FALSE(DecodeOpenMode(none, &mode)) << none;
      EXPECT_EQ(Stream(mode), "untouched") << "a number that names no mode writes nothing";
    }
  }
  // Never by the low bits: -4 would be "wb+" and -8 "rb".
  for (const int32_t negative : {-1, -4, -8, -16, INT32_MIN}) {
    OpenMode mode{};
    EXPECT_FALSE(DecodeOpenMode(negative, &mode)) << negative;
  }
}

TEST(IsSeekOrigin, TakesCsThreeOriginsOnly) {
  EXPECT_TRUE(IsSeekOrigin(SEEK_SET));
  EXPECT_TRUE(IsSeekOrigin(SEEK_CUR));
  EXPECT_TRUE(IsSeekOrigin(SEEK_END));
  for (const int32_t other : {-1, 3, 7, INT32_MIN, INT32_MAX}) EXPECT_FALSE(IsSeekOrigin(other));
}

TEST(ClassicTell, GivesPositionsBelow2GiBAndSaysWhyForTheRest) {
  const struct {
    int64_t position;
    int32_t told;
    ErrorCode reason;  // the last error after it; kIo stands for "left as it was"
  } cases[] = {
      {0, 0, ErrorCode::kIo},
      {12345, 12345, ErrorCode::kIo},
      {INT32_MAX, INT32_MAX, ErrorCode::kIo},
      {int64_t{INT32_MAX} + 1, -1, ErrorCode::kNotSupported},
      {int64_t{5} << 32, -1, ErrorCode::kNotSupported},
      {INT64_MAX, -1, ErrorCode::kNotSupported},
      {-1, -1, ErrorCode::kIo},  // a failure told as it is: its reason stands
      {INT64_MIN, -1, ErrorCode::kIo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    SetError(ErrorCode::kIo);
    EXPECT_EQ(ClassicTell(c.position), c.told);
    EXPECT_EQ(LastError(), c.reason);
  }
  ClearError();
}

}  // namespace
}  // namespace veskfs
