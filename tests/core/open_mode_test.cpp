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

std::u16string Stream(const OpenMode& mode) {
  return mode.stream == nullptr ? u"(none)" : std::u16string(mode.stream);
}

TEST(DecodeOpenMode, ReadsTheLowThreeBitsOfEveryNumberThatIsNotNegative) {
  using A = OpenAccess;
  const struct {
    int32_t number;
    bool opens;
    const char16_t* stream;
    OpenAccess access;
    bool appends;
    bool makesDirectories;
  } cases[] = {
      {0, true, u"rb", A::kRead, false, false},
      {1, true, u"wb", A::kWrite, false, true},
      {2, true, u"ab", A::kWrite, true, true},
      {3, true, u"rb+", A::kReadWrite, false, false},
      {4, true, u"wb+", A::kReadWrite, false, true},
      {5, true, u"ab+", A::kReadWrite, true, true},
      {6, false, nullptr, A::kRead, false, false},
      {7, false, nullptr, A::kRead, false, false},
      // 8 and above by their low three bits, every one making directories.
      {8, true, u"rb", A::kRead, false, true},
      {9, true, u"wb", A::kWrite, false, true},
      {11, true, u"rb+", A::kReadWrite, false, true},
      {13, true, u"ab+", A::kReadWrite, true, true},
      {14, false, nullptr, A::kRead, false, false},
      {15, false, nullptr, A::kRead, false, false},
      {8 + 16, true, u"rb", A::kRead, false, true},
      {INT32_MAX - 2, true, u"ab+", A::kReadWrite, true, true},
      {INT32_MAX, false, nullptr, A::kRead, false, false},
      // Never by the low bits: -4 would be "wb+" and -8 "rb".
      {-1, false, nullptr, A::kRead, false, false},
      {-4, false, nullptr, A::kRead, false, false},
      {-8, false, nullptr, A::kRead, false, false},
      {INT32_MIN, false, nullptr, A::kRead, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    OpenMode mode{u"untouched", OpenAccess::kReadWrite, true, true};
    ASSERT_EQ(DecodeOpenMode(c.number, &mode), c.opens);
    if (!c.opens) {
      EXPECT_EQ(Stream(mode), u"untouched") << "a number that names no mode writes nothing";
      continue;
    }
    EXPECT_EQ(Stream(mode), c.stream);
    EXPECT_EQ(mode.access, c.access);
    EXPECT_EQ(mode.writes(), c.access != OpenAccess::kRead);
    EXPECT_EQ(mode.appends, c.appends);
    EXPECT_EQ(mode.makesDirectories, c.makesDirectories);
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
