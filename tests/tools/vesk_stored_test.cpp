// vesk on the flat archive formats: --mount app:=<archive> lists each
// sample archive's top (ls) and reads every file of it (cat) as written.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/stored_writer.h"
#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

TEST(VeskStored, ListsAndReadsEveryFormat) {
  TempDir temp;
  VeskRunner vesk{temp.path()};
  for (const StoredFormat& format : kStoredFormats) {
    SCOPED_TRACE(format.name);
    const std::string file = std::string("sample.") + format.extension;
    temp.WriteFile(file, ReadSample(VESKFS_STORED_FIXTURE_DIR, format));
    const std::string mount = "app:=" + temp / file;
    // The top's names in byte order, a directory with its '/'.
    std::map<std::string, std::string> files;
    std::set<std::string> top;
    for (const StoredMember& m : SampleMembers(format)) {
      files[m.name] = m.data;
      const size_t slash = m.name.find('/');
      top.insert(slash == std::string::npos ? m.name : m.name.substr(0, slash + 1));
    }
    std::string listing;
    for (const std::string& name : top) listing += name + "\n";
    const ToolResult ls = vesk.Run({"--mount", mount, "ls", "app:"});
    EXPECT_EQ(ls.exitCode, 0) << ls;
    EXPECT_EQ(ls.out, listing);
    for (const auto& [name, data] : files) {
      SCOPED_TRACE(name);
      const ToolResult cat = vesk.Run({"--mount", mount, "cat", "app:" + name});
      EXPECT_EQ(cat.exitCode, 0) << cat.err;
      EXPECT_EQ(cat.out.size(), data.size());
      EXPECT_TRUE(cat.out == data);
    }
  }
}

}  // namespace
}  // namespace veskfs::test
