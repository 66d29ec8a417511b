// Symbolic links inside a root, against the root's rules for links: a
// confined root follows a link only where it stays inside, a root mounted with
// VESKFS_MOUNT_NO_LINKS follows none, and a plain mount of the same directory
// follows every one. Each case is asked of every operation that takes a vesk
// path: reading, writing (which makes directories on the way), veskFSStat,
// listing and translation. The same cases run again with the kernel's
// resolution beneath a directory faulted away, through the walk that stands in
// for it. Under Wine, whose programs make no links, the tree is made on the
// host's side by tests/mount/link_tree_run and seen through drive Z:.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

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

// A directory swapped for a link that leads out, between the check of the
// path and its open (a replaced openBeneath makes the swap, then opens): a
// rename takes root/swap away, and the link dir_out takes its name, so that
// swap/o.txt then leads to outdir/o.txt.
using OpenBeneathCall = decltype(platform::Syscalls::openBeneath);
std::string gSwapBase;   // the tree's base
bool gHostTree = false;  // made on the host's side, under Wine
bool gSwapped = false;
OpenBeneathCall gOpenBeneath = nullptr;

#ifdef _WIN32
// Under Wine a Windows program that renames a link renames what it leads to:
// the host's own mv makes the swap, started as Wine starts a host program
// (whose end cannot be waited for: what it made is waited for instead).
void RenameOnHostSide(const std::string& from, const std::string& to, const std::string& gone) {
  const auto host = [](const std::string& path) { return path.substr(2); };  // "Z:" left out
  std::string command = "/bin/mv " + host(from) + " " + host(to);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_NE(::CreateProcessA("Z:\\bin\\mv", &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started),
            0);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  std::error_code failed;
  for (int waited = 0; fs::exists(fs::symlink_status(U8(gone), failed)) && waited < 10000; ++waited)
    ::Sleep(1);
  ASSERT_FALSE(fs::exists(fs::symlink_status(U8(gone), failed))) << gone;
}
#endif

void Rename(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (gHostTree) return RenameOnHostSide(from, to, from);
#endif
  fs::rename(U8(from), U8(to));
}

void SwapDirectoryForLink(bool toLink) {
  if (gSwapped == toLink) return;
  const auto at = [](const char* relative) { return gSwapBase + "/" + relative; };
  if (toLink) {
    Rename(at("root/swap"), at("root/swap_was"));
    Rename(at("root/dir_out"), at("root/swap"));
  } else {
    Rename(at("root/swap"), at("root/dir_out"));
    Rename(at("root/swap_was"), at("root/swap"));
  }
  gSwapped = toLink;
}

ErrorCode SwapThenOpenBeneath(const platform::PathUnit* root, const platform::PathUnit* rest,
                              uint32_t rules, const platform::OpenRequest& request,
                              platform::FileHandle* file, int64_t* size) {
  SwapDirectoryForLink(true);
  return gOpenBeneath(root, rest, rules, request, file, size);
}

class ConfinedLinks : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    if (const char* given = std::getenv("VESKFS_TEST_LINK_TREE")) {
      base_ = given;  // made by tests/mount/link_tree_run, links and all
      hostTree_ = true;
    } else {
      base_ = temp_.path();
      if (!MakeTree()) GTEST_SKIP() << "this system makes no symbolic links here";
    }
    ASSERT_TRUE(MountWith("jail:", At("root"), VESKFS_MOUNT_CONFINED));
    ASSERT_TRUE(MountWith("bare:", At("root"), VESKFS_MOUNT_NO_LINKS));
    ASSERT_TRUE(MountWith("both:", At("root"), VESKFS_MOUNT_NO_LINKS | VESKFS_MOUNT_CONFINED));
    ASSERT_TRUE(MountWith("open:", At("root"), 0));
  }

  // The files and links of every case, in the temporary directory.
  bool MakeTree() {
    temp_.WriteFile("outside.txt", "outside");
    temp_.WriteFile("outdir/o.txt", "outdir");
    temp_.WriteFile("root/f.txt", "inside");
    temp_.WriteFile("root/sub/s.txt", "sub");
    temp_.WriteFile("root/swap/o.txt", "swap");  // a directory a link takes the place of
    const struct {
      const char* at;      // inside root
      std::string target;  // as the link holds it
      bool directory;
    } links[] = {
        {"file_out", "../outside.txt", false},
        {"file_out_abs", At("outside.txt"), false},
        {"chain", "file_out", false},  // a link to a link that leads out
        {"dir_out", "../outdir", true},
        {"dir_out_abs", At("outdir"), true},
        {"sub/mid", "../../outdir", true},
        {"dangle_out", "../nowhere.txt", false},
        {"file_in", "f.txt", false},
        {"file_in_abs", At("root/f.txt"), false},
        {"dir_in", "sub", true},
        {"sub/up", "..", true},
        {"sub/to_in", "../f.txt", false},
        {"dangle_in", "sub/new_in.txt", false},
    };
    for (const auto& link : links) {
      std::error_code failed;
      const fs::path at = U8(At(std::string("root/") + link.at));
      if (link.directory) {
        fs::create_directory_symlink(U8(link.target), at, failed);
      } else {
        fs::create_symlink(U8(link.target), at, failed);
      }
      if (failed) return false;
    }
    return true;
  }

  std::string At(const std::string& relative) const { return base_ + "/" + relative; }

  // What a file at a place under the tree holds, or "(missing)".
  std::string Content(const std::string& relative) const {
    std::error_code failed;
    const fs::path place = U8(At(relative));
    if (!fs::exists(place, failed)) return "(missing)";
    if (fs::is_directory(place, failed)) return "(directory)";
    std::ifstream in(place, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Wine shows a Windows program no link that leads nowhere: such a link is
  // neither listed nor opened, and a write through it makes its target before
  // any check can see the link (the check after the open then refuses the
  // file, which is left outside, empty). Those cases are left out there.
  bool Shows(const char* rest) const {
    return !hostTree_ || std::string(rest).rfind("dangle_", 0) != 0;
  }

  std::string base_;  // the tree: outside.txt, outdir/, root/ and its links
  bool hostTree_ = false;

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
      if (!Shows(c.rest)) continue;
      SCOPED_TRACE(c.rest);
      const std::string rest = c.rest;
      EXPECT_EQ(ReadThroughStub("open:" + rest), c.content);
      EXPECT_EQ(Translate("open:" + rest), At("root/") + rest);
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
      EXPECT_EQ(Translate("jail:" + rest), At("root/") + rest);
    }
    // Without CONFINED a rest that starts with '/' is joined to the root as
    // it is, and its links are found there all the same.
    ExpectRefused("bare:/file_in");
    ExpectRefused("bare://dir_in/s.txt");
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
        if (!Shows(c.rest)) continue;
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
    if (Shows("dangle_out")) {
      EXPECT_EQ(Content("nowhere.txt"), "(missing)");
    }
  }

  // The swap at the open of swap/o.txt in every mode: refused, nothing
  // outside read or changed; and the same open, unswapped, reads inside.
  void CheckSwapBetweenCheckAndOpen(OpenBeneathCall inner) {
    gSwapBase = base_;
    gHostTree = hostTree_;
    gOpenBeneath = inner;
    {
      const ReplacedCall open(&platform::Syscalls::openBeneath, SwapThenOpenBeneath);
      for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        veskfsClearError();
        StubPtr stub = OpenStub("jail:swap/o.txt", mode);
        EXPECT_TRUE(gSwapped);  // made after every check, before the open
        EXPECT_FALSE(stub);
        EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
        stub.reset();
        SwapDirectoryForLink(false);
        EXPECT_EQ(Content("outdir/o.txt"), "outdir");
        EXPECT_EQ(Content("root/swap/o.txt"), "swap");
      }
    }
    EXPECT_EQ(ReadThroughStub("jail:swap/o.txt"), "swap");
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

TEST_F(ConfinedLinks, ADirectorySwappedForALinkAfterTheCheckIsNotFollowedOut) {
  CheckSwapBetweenCheckAndOpen(platform::DefaultCalls().openBeneath);
}

#ifndef _WIN32
// A kernel without openat2: the walk of one component at a time gives every
// answer the kernel's resolution gives.
ErrorCode NoOpenat2(const char*, const char*, uint32_t) {
  return ErrorCode::kNotSupported;
}
ErrorCode NoOpenat2ToOpen(const char*, const char*, uint32_t, const platform::OpenRequest&,
                          platform::FileHandle*, int64_t*) {
  return ErrorCode::kNotSupported;
}

// Both uses of openat2 faulted away: the check and the open.
struct WithoutOpenat2 {
  const ReplacedCall<decltype(platform::Syscalls::resolveBeneath)> resolve{
      &platform::Syscalls::resolveBeneath, NoOpenat2};
  const ReplacedCall<OpenBeneathCall> open{&platform::Syscalls::openBeneath, NoOpenat2ToOpen};
};

TEST_F(ConfinedLinks, TheWalkThatStandsInForOpenat2AnswersAlike) {
  const WithoutOpenat2 walk;
  CheckReads();
  CheckListings();
  CheckWrites();
}

// Without CONFINED, ".." is an ordinary step, above the root too: the walk
// climbs out of the root's directory as the kernel's resolution does, and
// follows no link up there either.
TEST_F(ConfinedLinks, WithoutConfinementBothWaysClimbAboveTheRootAndFollowNoLinkThere) {
  fs::create_directory_symlink("outdir", U8(At("outlink")));
  const auto check = [this] {
    EXPECT_EQ(ReadThroughStub("bare:../outdir/o.txt"), "outdir");
    EXPECT_EQ(ReadThroughStub("bare:../outside.txt"), "outside");
    ExpectRefused("bare:../outlink/o.txt");
    EXPECT_EQ(ReadThroughStub("open:../outlink/o.txt"), "outdir");
  };
  {
    SCOPED_TRACE("openat2");
    check();
  }
  SCOPED_TRACE("the walk");
  const WithoutOpenat2 walk;
  check();
}

TEST_F(ConfinedLinks, TheWalkOpensNoDirectorySwappedForALinkAfterTheCheck) {
  const WithoutOpenat2 walk;
  CheckSwapBetweenCheckAndOpen(NoOpenat2ToOpen);
}

TEST_F(ConfinedLinks, TheWalkRefusesALoopOfLinks) {
  fs::create_symlink("loop_b", U8(At("root/loop_a")));
  fs::create_symlink("loop_a", U8(At("root/loop_b")));
  const WithoutOpenat2 walk;
  ExpectRefused("jail:loop_a");
}
#endif

}  // namespace
}  // namespace veskfs::test
