// The full names every enumeration hands out, built in one place: the
// enumeration's path, the entry's name, and a '/' for a directory that does
// not end in one already.
#include "fs/name_array.h"

#include <gtest/gtest.h>

#include <string>

namespace veskfs {
namespace {

TEST(NewFullNameArray, JoinsPathAndNameWithOneSlashAfterADirectory) {
  const struct {
    std::string prefix;
    std::string name;
    bool directory;
    std::string full;
  } cases[] = {
      {"", "a.txt", false, "a.txt"},
      {"", "docs", true, "docs/"},
      {"sub/", "a.txt", false, "sub/a.txt"},
      {"sub/", "docs", true, "sub/docs/"},
      {"docs", "docs", true, "docsdocs/"},  // joined as they are
      {"app:levels/", "1", true, "app:levels/1/"},
      {"sub/", "", true, "sub/"},  // the path's own '/' serves
      {"sub", "", true, "sub/"},
      {"", "", true, "/"},
      {"", "", false, ""},
      {"x/", "", false, "x/"},
      {std::string(100, 'p'), std::string(200, 'n'), true,
       std::string(100, 'p') + std::string(200, 'n') + "/"},  // beyond a kept array
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + "|" + c.name);
    char* full = NewFullNameArray(c.prefix, c.name, c.directory);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::string(full), c.full);
    ReturnNameArray(full);
  }
  ReleaseNameArrays();
}

}  // namespace
}  // namespace veskfs
