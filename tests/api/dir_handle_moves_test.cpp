// A directory handle answers about what its path names at each call: once its
// directory is renamed, removed or replaced, the answers are those of the path
// (nothing there, or the new directory), and an open handle never stops the
// host from moving or deleting the directory (on Windows: it holds nothing
// open). Nor does it hold a descriptor: thousands of handles open under the
// usual limit of 1,024 descriptors still answer, and leave room for files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "api/api_helpers.h"

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

struct Answers {
  int fileExists;       // f.txt
  int directoryExists;  // sub
  int newFileExists;    // g.txt, only in a directory put in the place of the first
  int32_t statType;     // of f.txt
};

Answers Ask(veskfsDirHandle* dir) {
  Answers answers{-1, -1, -1, -1};
  veskfsBool exists = 0;
  if (veskfsIsFileExist(dir, "f.txt", &exists)) answers.fileExists = exists;
  if (veskfsIsDirectoryExist(dir, "sub", &exists)) answers.directoryExists = exists;
  if (veskfsIsFileExist(dir, "g.txt", &exists)) answers.newFileExists = exists;
  veskfsInfo info{};
  if (veskfsStat(dir, "f.txt", &info)) answers.statType = info.type;
  return answers;
}

TEST(DirHandleWhileItsDirectoryMoves, AnswersAboutWhatItsPathNamesNow) {
  const struct {
    const char* label;
    std::function<void(const TempDir&, std::error_code&)> change;
    Answers after;
  } cases[] = {
      {"renamed",
       [](const TempDir& t, std::error_code& e) { fs::rename(U8(t / "d"), U8(t / "e"), e); },
       {0, 0, 0, VESKFS_TYPE_MISSING}},
      {"removed",
       [](const TempDir& t, std::error_code& e) { fs::remove_all(U8(t / "d"), e); },
       {0, 0, 0, VESKFS_TYPE_MISSING}},
      {"replaced",
       [](const TempDir& t, std::error_code& e) {
         fs::rename(U8(t / "d"), U8(t / "old"), e);
         if (!e) t.WriteFile("d/g.txt", "new");
       },
       {0, 0, 1, VESKFS_TYPE_MISSING}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir tmp;
    tmp.WriteFile("d/f.txt", "f");
    tmp.MakeDir("d/sub");
    DirPtr dir = OpenDir(tmp / "d");
    ASSERT_NE(dir, nullptr);
    const Answers before = Ask(dir.get());
    EXPECT_EQ(before.fileExists, 1);
    EXPECT_EQ(before.directoryExists, 1);
    EXPECT_EQ(before.newFileExists, 0);
    EXPECT_EQ(before.statType, VESKFS_TYPE_FILE);
    std::error_code changed;
    c.change(tmp, changed);
    ASSERT_FALSE(changed) << "the open handle kept the host from it: " << changed.message();
    const Answers after = Ask(dir.get());
    EXPECT_EQ(after.fileExists, c.after.fileExists);
    EXPECT_EQ(after.directoryExists, c.after.directoryExists);
    EXPECT_EQ(after.newFileExists, c.after.newFileExists);
    EXPECT_EQ(after.statType, c.after.statType);
  }
}

#ifndef _WIN32
// The soft limit lowered to 1,024 for this test's own process (each test runs
// in a process of its own), and put back at the end.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    kept_ = ::getrlimit(RLIMIT_NOFILE, &found_) == 0;
    rlimit lowered = found_;
    lowered.rlim_cur = soft;
    set_ = kept_ && found_.rlim_max >= soft && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~DescriptorLimit() {
    if (set_) ::setrlimit(RLIMIT_NOFILE, &found_);
  }
  bool set() const { return set_; }

 private:
  rlimit found_{};
  bool kept_ = false;
  bool set_ = false;
};
#endif

// Where there is no such limit (Windows), the ten thousand handles are opened
// all the same.
TEST(DirHandles, TenThousandOpenUnderALimitOf1024DescriptorsAllAnswer) {
  TempDir tmp;
  constexpr int kDirectories = 10;
  for (int d = 0; d < kDirectories; ++d) tmp.WriteFile("d" + std::to_string(d) + "/f.txt", "f");
#ifndef _WIN32
  const DescriptorLimit limit(1024);
  ASSERT_TRUE(limit.set());
#endif
  std::vector<DirPtr> dirs;
  for (int i = 0; i < 10000; ++i) {
    dirs.push_back(OpenDir(tmp / ("d" + std::to_string(i % kDirectories))));
    ASSERT_NE(dirs.back(), nullptr) << i;
  }
  int answered = 0;
  for (const DirPtr& dir : dirs) {
    veskfsBool exists = 0;
    answered += veskfsIsFileExist(dir.get(), "f.txt", &exists) && exists == 1;
  }
  EXPECT_EQ(answered, 10000);
  // The host still opens files of its own.
  std::FILE* file = std::fopen((tmp / "d0/f.txt").c_str(), "rb");
  EXPECT_NE(file, nullptr);
  if (file != nullptr) std::fclose(file);
}

}  // namespace
}  // namespace veskfs::test
