// Symbolic links inside a root, against the root's rules for links: a
// confined root follows a link only where it stays inside, a root mounted with
// VESKFS_MOUNT_NO_LINKS follows none, and a plain mount of the same directory
// follows every one. Each case is asked of every operation that takes a vesk
// path: reading, writing (which makes directories on the way), veskFSStat,
// listing and translation. The same cases run again with the kernel's
// resolution beneath a directory faulted away, through the walk that stands in
// for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "mount/mount_fixture.h"
#include "os/os.h"
#include "support/replaced_call.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

// On Linux a link with an absolute target is refused even where it points
// inside the root (resolution beneath a directory gives it no meaning); on
// Windows the final path of the entry reached decides.
#ifdef _WIN32
constexpr bool kAbsoluteInsideFollowed = true;
#else
constexpr bool kAbsoluteInsideFollowed = false;
#endif

class ConfinedLinks : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("outside.txt", "outside");
    temp_.WriteFile("outdir/o.txt", "outdir");
    temp_.WriteFile("root/f.txt", "inside");
    temp_.WriteFile("root/sub/s.txt", "sub");
    const struct {
      const char* at;      // inside root
      std::string target;  // as the link holds it
      bool directory;
    } links[] = {
        {"file_out", "../outside.txt", false},
        {"file_out_abs", temp_ / "outside.txt", false},
        {"chain", "file_out", false},  // a link to a link that leads out
        {"dir_out", "../outdir", true},
        {"dir_out_abs", temp_ / "outdir", true},
        {"sub/mid", "../../outdir", true},
        {"dangle_out", "../nowhere.txt", false},
        {"file_in", "f.txt", false},
        {"file_in_abs", temp_ / "root/f.txt", false},
        {"dir_in", "sub", true},
        {"sub/up", "..", true},
        {"sub/to_in", "../f.txt", false},
        {"dangle_in", "sub/new_in.txt", false},
    };
    for (const auto& link : links) {
      std::error_code failed;
      const fs::path at = fs::u8path(temp_ / (std::string("root/") + link.at));
      if (link.directory) {
        fs::create_directory_symlink(fs::u8path(link.target), at, failed);
      } else {
        fs::create_symlink(fs::u8path(link.target), at, failed);
      }
      if (failed) GTEST_SKIP() << "this system makes no symbolic links here: " << failed.message();
    }
    ASSERT_TRUE(MountWith("jail:", temp_ / "root", VESKFS_MOUNT_CONFINED));
    ASSERT_TRUE(MountWith("bare:", temp_ / "root", VESKFS_MOUNT_NO_LINKS));
    ASSERT_TRUE(MountWith("both:", temp_ / "root", VESKFS_MOUNT_NO_LINKS | VESKFS_MOUNT_CONFINED));
    ASSERT_TRUE(MountWith("open:", temp_ / "root", 0));
  }

  // What a file at a place under the temporary directory holds, or "(missing)".
  std::string Content(const std::string& relative) const {
    if (!temp_.Exists(relative)) return "(missing)";
    return temp_.IsDir(relative) ? "(directory)" : temp_.ReadFile(relative);
  }

  void ExpectRefused(const std::string& veskPath) const {
    SCOPED_TRACE(veskPath);
    veskfsClearError();
    EXPECT_EQ(ReadThroughStub(veskPath), "(none)");
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
    veskfsInfo info;
    veskfsClearError();
    EXPECT_EQ(veskFSStat(veskPath.c_str(), &info), 0);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
    EXPECT_EQ(Translate(veskPath), "");
  }

  // Every case of reading, stat and translation, under every mount.
  void CheckReads() {
    const struct {
      const char* rest;
      const char* content;  // what the plain mount reads, links followed
      bool inside;          // whether the link stays in the root
    } cases[] = {
        {"file_out", "outside", false},
        {"file_out_abs", "outside", false},
        {"chain", "outside", false},
        {"dir_out/o.txt", "outdir", false},
        {"dir_out_abs/o.txt", "outdir", false},
        {"sub/mid/o.txt", "outdir", false},  // a link component in the middle
        {"dangle_out", "(none)", false},
        {"file_in", "inside", true},
        {"file_in_abs", "inside", kAbsoluteInsideFollowed},
        {"dir_in/s.txt", "sub", true},
        {"sub/up/f.txt", "inside", true},
        {"sub/up/dir_in/s.txt", "sub", true},
        {"sub/to_in", "inside", true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.rest);
      const std::string rest = c.rest;
      EXPECT_EQ(ReadThroughStub("open:" + rest), c.content);
      EXPECT_EQ(Translate("open:" + rest), temp_ / "root/" + rest);
      ExpectRefused("bare:" + rest);
      ExpectRefused("both:" + rest);
      if (!c.inside) {
        ExpectRefused("jail:" + rest);
        continue;
      }
      EXPECT_EQ(ReadThroughStub("jail:" + rest), c.content);
      veskfsInfo info;
      ASSERT_EQ(veskFSStat(("jail:" + rest).c_str(), &info), 1);
      EXPECT_EQ(info.type, VESKFS_TYPE_FILE);
      EXPECT_EQ(info.size, static_cast<int64_t>(std::string(c.content).size()));
      EXPECT_EQ(Translate("jail:" + rest), temp_ / "root/" + rest);
    }
    // Files without links read alike everywhere.
    for (const char* name : {"jail:f.txt", "bare:f.txt", "both:sub/s.txt"}) {
      EXPECT_NE(ReadThroughStub(name), "(none)") << name;
    }
  }

  void CheckListings() {
    bool opened = false;
    // sub holds s.txt and the links up, mid and to_in.
    const std::vector<Listed> inside = ListVeskPath("jail:dir_in/", &opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(inside.size(), 4u);
    EXPECT_NE(std::find(inside.begin(), inside.end(), Listed{"jail:dir_in/s.txt", false}),
              inside.end());
    EXPECT_EQ(ListVeskPath("open:dir_out/", &opened),
              (std::vector<Listed>{{"open:dir_out/o.txt", false}}));
    EXPECT_TRUE(opened);
    for (const char* refused : {"jail:dir_out/", "jail:dir_out_abs/", "jail:sub/mid/",
                                "bare:dir_in/", "both:sub/up/", "bare:dir_out/"}) {
      SCOPED_TRACE(refused);
      veskfsClearError();
      EXPECT_EQ(ListVeskPath(refused, &opened), std::vector<Listed>());
      EXPECT_FALSE(opened);
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
    }
  }

  // Writes that would make or change a file through a link, in a writing
  // mode that truncates and one that appends.
  void CheckWrites() {
    const struct {
      const char* rest;
      const char* lands;  // where a plain mount's write would land
      bool inside;
    } cases[] = {
        {"file_out", "outside.txt", false},
        {"chain", "outside.txt", false},
        {"dangle_out", "nowhere.txt", false},
        {"dir_out/new.txt", "outdir/new.txt", false},
        {"dir_out/made/new.txt", "outdir/made", false},  // directories made on the way
        {"sub/mid/new_mid.txt", "outdir/new_mid.txt", false},
        {"dangle_in", "root/sub/new_in.txt", true},
        {"dir_in/made/new.txt", "root/sub/made/new.txt", true},
    };
    for (const int32_t mode : {1, 2}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rest) + " in mode " + std::to_string(mode));
        const std::string before = Content(c.lands);
        for (const char* name : {"bare:", "both:"}) {
          veskfsClearError();
          EXPECT_FALSE(OpenStub(name + std::string(c.rest), mode));
          EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
        }
        veskfsClearError();
        StubPtr stub = OpenStub("jail:" + std::string(c.rest), mode);
        if (!c.inside) {
          EXPECT_FALSE(stub);
          EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
          EXPECT_EQ(Content(c.lands), before);
          continue;
        }
        ASSERT_TRUE(stub);
        EXPECT_EQ(stub->write(stub->file, "w", 1), 1u);
        stub.reset();
        EXPECT_EQ(Content(c.lands), mode == 1 ? "w" : before == "(missing)" ? "w" : before + "w");
      }
    }
    EXPECT_EQ(Content("outside.txt"), "outside");
    EXPECT_EQ(Content("nowhere.txt"), "(missing)");
  }
};

TEST_F(ConfinedLinks, ReadsStatsAndTranslationsFollowOnlyLinksThatStayInside) {
  CheckReads();
}

TEST_F(ConfinedLinks, ListingsOfADirectoryReachedThroughALinkOutAreRefused) {
  CheckListings();
}

TEST_F(ConfinedLinks, WritesThroughALinkOutMakeNothingOutside) {
  CheckWrites();
}

#ifndef _WIN32
// A kernel without openat2: the walk of one component at a time gives every
// answer the kernel's resolution gives.
ErrorCode NoOpenat2(const char*, const char*, uint32_t) {
  return ErrorCode::kNotSupported;
}

TEST_F(ConfinedLinks, TheWalkThatStandsInForOpenat2AnswersAlike) {
  const ReplacedCall resolve(&platform::Syscalls::resolveBeneath, NoOpenat2);
  CheckReads();
  CheckListings();
  CheckWrites();
}

TEST_F(ConfinedLinks, TheWalkRefusesALoopOfLinks) {
  fs::create_symlink("loop_b", fs::u8path(temp_ / "root/loop_a"));
  fs::create_symlink("loop_a", fs::u8path(temp_ / "root/loop_b"));
  const ReplacedCall resolve(&platform::Syscalls::resolveBeneath, NoOpenat2);
  ExpectRefused("jail:loop_a");
}
#endif

}  // namespace
}  // namespace veskfs::test
