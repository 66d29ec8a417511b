// A name's roots as a host arranges them while it runs: roots put in front of
// the others or after them, roots mounted at a mount point inside the name,
// one root taken out while its files are open, and what the name answers
// about its roots (veskFSGetMountRoots) and the root a path is read from
// (veskFSWhichRoot).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mount/mount_fixture.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// With neither flag that adds a root, a mount needs a name not yet taken. The tests therefore
// mount the first root with 0 and the later ones with one of these.
constexpr uint32_t kAppend = VESKFS_MOUNT_APPEND;
constexpr uint32_t kPrepend = VESKFS_MOUNT_PREPEND;
constexpr uint32_t kReadOnly = VESKFS_MOUNT_READ_ONLY;

// A text result fetched by the length protocol: the length first, then the
// text with room for its terminator. "(0 reason)" when the first call fails.
template <typename Call>
std::string Fetched(Call call) {
  // Cleared first, so that the reason put in "(0 reason)" comes from this call and not from an
  // earlier failure.
  veskfsClearError();
  const uint32_t length = call(nullptr, 0);
  if (length == 0) return "(0 " + std::to_string(veskfsLastError()) + ")";
  // The returned length leaves out the terminator, hence the extra byte. The '#' fill makes a
  // terminator that was never written show up, since text[length] would still be '#'.
  std::string text(length + 1, '#');
  EXPECT_EQ(call(&text[0], length + 1), length);
  EXPECT_EQ(text[length], '\0');
  text.resize(length);
  return text;
}

// One line per root in search order: the name with its mount point, a tab, the flags, a tab, the
// root's path and a newline. A root at the top without flags reads "app:\t\t<path>\n".
std::string Roots(const std::string& name) {
  return Fetched(
      [&](char* dest, uint32_t length) { return veskFSGetMountRoots(name.c_str(), dest, length); });
}

std::string Which(const std::string& veskPath) {
  return Fetched(
      [&](char* dest, uint32_t length) { return veskFSWhichRoot(veskPath.c_str(), dest, length); });
}

// Builds the same text that Fetched gives for a failed call, so a table can hold either a root's
// path or an expected failure in one string column.
std::string Failed(int32_t reason) {
  return "(0 " + std::to_string(reason) + ")";
}

// Expected paths are joined with '/', so a path that may hold backslashes is brought to that form
// before the texts are compared.
std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Writes text to the new file at veskPath through a stub; whether it worked.
bool WriteThroughStub(const std::string& veskPath, const std::string& text) {
  StubPtr stub = OpenStub(veskPath, 1);
  if (!stub) return false;
  const uint32_t wrote = stub->write(stub->file, text.data(), static_cast<uint32_t>(text.size()));
  // release() hands the stub to the checked delete, which reports whether closing worked, so
  // StubPtr must no longer own it. After a short write the && stops before release(), and StubPtr
  // deletes the stub as usual.
  return wrote == text.size() && veskFSDeleteStubChecked(stub.release()) == 1;
}

// Three plain directories whose files tell them apart. All of them hold same.txt, so its content
// names the root searched first; an only-X.txt is found wherever its root stands in the order, as
// long as that root is mounted.
class MountOrder : public MountTest {
 protected:
  // Roots a, b and c, each with same.txt naming its root and only-X.txt.
  void SetUp() override {
    MountTest::SetUp();
    for (const char* root : {"a", "b", "c"}) {
      temp_.WriteFile(std::string(root) + "/same.txt", root);
      temp_.WriteFile(std::string(root) + "/only-" + root + ".txt", root);
    }
  }
  // Tests mount this spelling and also expect it back, so the answers can be compared as plain
  // text.
  std::string Root(const std::string& label) { return Slashed(temp_ / label); }
};

// Each case mounts its roots in turn and compares the listing, the reading root and the place of a
// new file with the order given. For "mixed", a alone becomes a, b after appending b, then c, a, b
// after prepending c. Reading starts at the front, while a new file goes to the first root that is
// not read-only, so "ca" with a read-only c writes to a.
TEST_F(MountOrder, PrependAndAppendPlaceEachRootInTheSearchOrder) {
  const struct {
    const char* label;
    std::vector<std::pair<const char*, uint32_t>> mounts;  // root, flags, in turn
    const char* order;                                     // the search order
    const char* writes;                                    // where a new file goes
  } cases[] = {
      {"appended", {{"a", 0}, {"b", kAppend}, {"c", kAppend}}, "abc", "a"},
      {"prepended", {{"a", 0}, {"b", kPrepend}, {"c", kPrepend}}, "cba", "c"},
      {"mixed", {{"a", 0}, {"b", kAppend}, {"c", kPrepend}}, "cab", "c"},
      {"prepend mounts a new name", {{"b", kPrepend}, {"a", kAppend}}, "ba", "b"},
      {"a read-only mod in front", {{"a", 0}, {"c", kPrepend | kReadOnly}}, "ca", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one name, so each must leave app: unmounted; otherwise the next case's first
    // mount with 0 would be refused as taken.
    for (const auto& [root, flags] : c.mounts) ASSERT_TRUE(MountWith("app:", Root(root), flags));
    const std::string order = c.order;
    std::string expected;
    for (const char root : order) {
      const std::string label(1, root);
      // label is a std::string, so this compares text and not pointers. Every letter of order must
      // also occur in mounts, because the result is dereferenced without a check for end().
      const auto mounted = std::find_if(c.mounts.begin(), c.mounts.end(),
                                        [&](const auto& m) { return m.first == label; });
      // A root without flags leaves the middle column empty, which puts two tabs side by side.
      const bool readOnly = (mounted->second & kReadOnly) != 0;
      expected += "app:\t" + std::string(readOnly ? "ro" : "") + "\t" + Root(label) + "\n";
    }
    EXPECT_EQ(Roots("app:"), expected);
    const std::string first(1, order[0]);
    EXPECT_EQ(ReadThroughStub("app:same.txt"), first);
    EXPECT_EQ(Which("app:same.txt"), Root(first));
    EXPECT_EQ(Translate("app:same.txt"), Root(first) + "/same.txt");
    // Roots behind the front one must still answer for what they alone hold, so each root is asked
    // for by its own file.
    for (const char root : order) {
      const std::string only = std::string("app:only-") + root + ".txt";
      EXPECT_EQ(Which(only), Root(std::string(1, root))) << only;
    }
    ASSERT_TRUE(WriteThroughStub("app:new.txt", "new"));
    // Read from the disk and not through app:, which proves the directory that took the file and
    // not just that the name can find it.
    EXPECT_EQ(temp_.ReadFile(std::string(c.writes) + "/new.txt"), "new");
    EXPECT_EQ(Which("app:new.txt"), Root(c.writes));
    veskFSUnmountPath("app:");
    // A new.txt left behind would mislead a later case: the one that "prepended" writes into c
    // would be found first in "a read-only mod in front", where c is searched before a and the
    // answer must be a. Removing a file that does not exist is no error here.
    for (const char* root : {"a", "b", "c"})
      std::filesystem::remove(U8(temp_ / (std::string(root) + "/new.txt")));
  }
}

// The two flags are refused together both for a name in use and for a free one, and neither
// attempt may change the table.
TEST_F(MountOrder, AppendAndPrependTogetherAreAConflictingFlag) {
  ASSERT_TRUE(MountWith("app:", Root("a"), 0));
  for (const char* name : {"app:", "new:"}) {
    SCOPED_TRACE(name);
    veskfsClearError();
    // Called directly and not through MountWith, because a refused mount leaves no name to record
    // for the end of the test.
    EXPECT_EQ(veskFSMount(name, Root("b").c_str(), kAppend | kPrepend), 0);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  }
  EXPECT_EQ(Roots("app:"), "app:\t\t" + Root("a") + "\n");
  // The refused mount must not leave an empty name behind.
  EXPECT_EQ(Roots("new:"), Failed(VESKFS_ERR_NOT_MOUNTED));
  // Without a flag that adds, a taken name stays taken.
  veskfsClearError();
  EXPECT_FALSE(MountWith("app:", Root("b"), kReadOnly));
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_EXISTS);
}

// Handles are opened before their root is taken out and used afterwards. Removal changes what new
// lookups find, while a stub or listing already open goes on with what it had.
TEST_F(MountOrder, RemovingOneRootKeepsTheOthersInOrderAndItsOpenFilesWorking) {
  ASSERT_TRUE(MountWith("app:", Root("a"), 0));
  ASSERT_TRUE(MountWith("app:", Root("b"), kAppend));
  ASSERT_TRUE(MountWith("app:", Root("c"), kAppend));
  StubPtr reading = OpenStub("app:only-b.txt", 0);
  ASSERT_TRUE(reading);
  veskfsEnumHandle* listing = veskFSCreateEnum("app:");
  ASSERT_NE(listing, nullptr);

  // b, spelt as it was mounted.
  EXPECT_EQ(veskFSUnmountRoot("app:", Root("b").c_str()), 1);
  // The gap closes without reordering: a, b, c becomes a, c.
  EXPECT_EQ(Roots("app:"), "app:\t\t" + Root("a") + "\napp:\t\t" + Root("c") + "\n");
  EXPECT_EQ(ReadThroughStub("app:only-b.txt"), "(none)");
  EXPECT_EQ(Which("app:only-c.txt"), Root("c"));
  char byte = 0;
  // The file holds the single letter of its root, so one byte is enough to show that the stub
  // still reads from b after app: has lost it.
  EXPECT_EQ(reading->read(reading->file, &byte, 1), 1u);
  EXPECT_EQ(byte, 'b');
  // The handle dates from before the removal, so only-b.txt is still counted. same.txt counts once
  // although three roots hold it: 1 + 3 = 4.
  int walked = 0;
  while (veskfsMoveNext(listing)) ++walked;
  EXPECT_EQ(walked, 4) << "same.txt and the three only-X.txt, as listed before";
  veskfsCloseEnum(listing);

  // a, spelt otherwise: the same directory by identity. The front root goes,
  // so reading now starts at c.
  StubPtr writing = OpenStub("app:written.txt", 1);
  // The new file was opened while a was the front root, so it belongs to a. The write and the
  // close below come after a has been taken out.
  ASSERT_TRUE(writing);
  EXPECT_EQ(veskFSUnmountRoot("app:", (temp_.path() + "/./a/").c_str()), 1);
  EXPECT_EQ(Roots("app:"), "app:\t\t" + Root("c") + "\n");
  EXPECT_EQ(ReadThroughStub("app:same.txt"), "c");
  EXPECT_EQ(writing->write(writing->file, "late", 4), 4u);
  EXPECT_EQ(veskFSDeleteStubChecked(writing.release()), 1);
  // Looked up on the disk, since app: no longer reaches directory a.
  EXPECT_EQ(temp_.ReadFile("a/written.txt"), "late");

  // The last root takes the name with it.
  EXPECT_EQ(veskFSUnmountRoot("app:", Root("c").c_str()), 1);
  // A length of 0 means that no mount at all is listed, so the name is gone and not merely without
  // roots.
  EXPECT_EQ(veskFSGetMounts(nullptr, 0), 0u);
  EXPECT_EQ(Translate("app:same.txt"), "");
}

// Every refusal must give its own reason and leave the roots alone. A malformed name, point or
// path is a bad argument; a well-formed request that matches no root is reported as not mounted.
TEST_F(MountOrder, UnmountRootRefusesWhatItCannotMatch) {
  ASSERT_TRUE(MountWith("app:", Root("a"), 0));
  ASSERT_TRUE(MountWith("app:", Root("b"), kAppend));
  ASSERT_TRUE(MountWith("app:textures/", Root("c"), kAppend));
  const std::string a = Root("a");
  const std::string c = Root("c");
  const std::string missing = temp_.path() + "/missing";
  const struct {
    const char* label;
    const char* name;
    const char* path;
    int32_t error;
  } cases[] = {
      {"null name", nullptr, a.c_str(), VESKFS_ERR_BAD_ARGUMENT},
      {"empty name", "", a.c_str(), VESKFS_ERR_BAD_ARGUMENT},
      {"null path", "app:", nullptr, VESKFS_ERR_BAD_ARGUMENT},
      {"empty path", "app:", "", VESKFS_ERR_BAD_ARGUMENT},
      {"name without ':'", "app", a.c_str(), VESKFS_ERR_BAD_ARGUMENT},
      {"a bad mount point", "app:x//", a.c_str(), VESKFS_ERR_BAD_ARGUMENT},
      {"a name not mounted", "other:", a.c_str(), VESKFS_ERR_NOT_MOUNTED},
      {"another case of the name", "APP:", a.c_str(), VESKFS_ERR_NOT_MOUNTED},
      {"no such root", "app:", missing.c_str(), VESKFS_ERR_NOT_MOUNTED},
      {"a root's parent", "app:", temp_.path().c_str(), VESKFS_ERR_NOT_MOUNTED},
      {"another mount point", "app:sounds/", c.c_str(), VESKFS_ERR_NOT_MOUNTED},
      {"a root at the top, asked at a point", "app:textures/", a.c_str(), VESKFS_ERR_NOT_MOUNTED},
  };
  // Taken once before the loop: as no case may remove anything, the same text must come back after
  // each of them.
  const std::string before = Roots("app:");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    veskfsClearError();
    EXPECT_EQ(veskFSUnmountRoot(c.name, c.path), 0);
    EXPECT_EQ(veskfsLastError(), c.error);
    EXPECT_EQ(Roots("app:"), before);
  }
  // Its own point, or the name alone, finds the root at a point.
  EXPECT_EQ(veskFSUnmountRoot("app:textures", c.c_str()), 1);
  // Mounted again so that the next call has something to remove. Both ways of naming the root are
  // tried on it: first by its own point, given without the final '/', then by the bare name.
  EXPECT_EQ(veskFSMount("app:textures/", c.c_str(), kAppend), 1);
  // The bare name matches a root at whatever point it stands, but a point matches only roots
  // mounted there. That is why asking for a at app:textures/ was refused above.
  EXPECT_EQ(veskFSUnmountRoot("app:", c.c_str()), 1);
  EXPECT_EQ(Roots("app:"), "app:\t\t" + a + "\napp:\t\t" + Root("b") + "\n");
}

// A base at the top of app: and an HD pack mounted at app:textures/hd/, as a
// game adds one; and a name that holds only a root at a mount point.
class MountPoint : public MountTest {
 protected:
  // The pack is appended, so in app: the base is searched first even for paths below textures/hd/.
  // In pack: the same directory stands alone, which shows what a point does without a root at the
  // top to help.
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("base/textures/wall.png", "base wall");
    temp_.WriteFile("base/readme.txt", "base readme");
    temp_.WriteFile("hd/wall.png", "hd wall");
    temp_.WriteFile("hd/sky/day.png", "hd day");
    ASSERT_TRUE(MountWith("app:", temp_ / "base", 0));
    ASSERT_TRUE(MountWith("app:textures/hd/", temp_ / "hd", kAppend));
    ASSERT_TRUE(MountWith("pack:textures/hd", temp_ / "hd", 0));  // the name is made
  }
  // The names mounted at a point, which the fixture does not know by name.
  void TearDown() override {
    // The fixture recorded texts such as "pack:textures/hd" and not the bare "pack:". These names
    // must go before the base TearDown checks for an empty table, and a test that mounts at a
    // point of another new name has to add it here. Not every test mounts all of them.
    for (const char* name : {"pack:", "conf:", "ro:", "nc:", "zip:"}) veskFSUnmountPath(name);
    MountTest::TearDown();
  }
  std::string Root(const std::string& label) { return Slashed(temp_ / label); }
};

// Runs each path through stat, translation, root lookup and reading, which must agree with one
// another. A point matches by whole components and by case: textures/h, textures/hdx and Textures
// all miss it, and so does a doubled '/', while backslashes count as '/'.
TEST_F(MountPoint, PathsAreStatedTranslatedReadAndWhichRootAnswered) {
  const std::string base = Root("base");
  const std::string hd = Root("hd");
  const struct {
    const char* path;
    int32_t type;             // VESKFS_TYPE_..., as veskFSStat tells it
    // A path that exists nowhere can still have a translation when a root at the top could hold
    // it. In pack: there is no such root, so a path beside the point has none.
    std::string translation;  // "" for none
    std::string which;        // the reading root, or the failure
    const char* content;      // read through a stub
  } cases[] = {
      {"app:textures/hd/wall.png", VESKFS_TYPE_FILE, hd + "/wall.png", hd, "hd wall"},
      {"app:textures/hd/sky/day.png", VESKFS_TYPE_FILE, hd + "/sky/day.png", hd, "hd day"},
      {"app:textures/wall.png", VESKFS_TYPE_FILE, base + "/textures/wall.png", base, "base wall"},
      {"app:textures/hd/", VESKFS_TYPE_DIRECTORY, hd + "/", hd, "(none)"},
      {"app:textures/hd", VESKFS_TYPE_DIRECTORY, hd + "/", hd, "(none)"},
      {"app:textures/", VESKFS_TYPE_DIRECTORY, base + "/textures/", base, "(none)"},
      // Nowhere: the base may hold it, and takes a write of it.
      {"app:textures/hd/none.png", VESKFS_TYPE_MISSING, base + "/textures/hd/none.png",
       Failed(VESKFS_ERR_NOT_FOUND), "(none)"},
      {"app:sounds/x.ogg", VESKFS_TYPE_MISSING, base + "/sounds/x.ogg",
       Failed(VESKFS_ERR_NOT_FOUND), "(none)"},
      // The directories on the way exist only through the mount.
      {"pack:", VESKFS_TYPE_DIRECTORY, hd + "/", hd, "(none)"},
      {"pack:textures", VESKFS_TYPE_DIRECTORY, hd + "/", hd, "(none)"},
      {"pack:textures/", VESKFS_TYPE_DIRECTORY, hd + "/", hd, "(none)"},
      {"pack:textures/hd/sky/day.png", VESKFS_TYPE_FILE, hd + "/sky/day.png", hd, "hd day"},
      // Beside the point, and spellings that are not the point's text.
      {"pack:sounds/x.ogg", VESKFS_TYPE_MISSING, "", Failed(VESKFS_ERR_NOT_FOUND), "(none)"},
      {"pack:wall.png", VESKFS_TYPE_MISSING, "", Failed(VESKFS_ERR_NOT_FOUND), "(none)"},
      {"pack:textures/h", VESKFS_TYPE_MISSING, "", Failed(VESKFS_ERR_NOT_FOUND), "(none)"},
      {"pack:textures/hdx/wall.png", VESKFS_TYPE_MISSING, "", Failed(VESKFS_ERR_NOT_FOUND),
       "(none)"},
      {"pack:Textures/hd/wall.png", VESKFS_TYPE_MISSING, "", Failed(VESKFS_ERR_NOT_FOUND),
       "(none)"},
      {"pack:textures//hd/wall.png", VESKFS_TYPE_MISSING, "", Failed(VESKFS_ERR_NOT_FOUND),
       "(none)"},
      {"pack:textures\\hd\\wall.png", VESKFS_TYPE_FILE, hd + "/wall.png", hd, "hd wall"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Starts at -1, so that a field the call left unwritten does not pass for a plain zero.
    veskfsInfo info{-1, -1, -1, -1};
    // Stat succeeds for a missing path too; that it is missing is told by the type and not by the
    // return value.
    ASSERT_EQ(veskFSStat(c.path, &info), 1);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(Slashed(Translate(c.path)), c.translation);
    EXPECT_EQ(Which(c.path), c.which);
    EXPECT_EQ(ReadThroughStub(c.path), c.content);
  }
  // Beside every point: no translation, for the reason that no root may hold
  // it; a directory on the way is no file.
  veskfsClearError();
  EXPECT_EQ(veskFSVeskToSyspath("pack:sounds/x.ogg", nullptr, 0), 0u);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
  veskfsClearError();
  // stat calls this path a directory, so opening it must fail for that reason and not as a path
  // that was not found.
  EXPECT_EQ(veskFSCreateStub("pack:textures", 0), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_IS_A_DIRECTORY);
}

// The extra file gives the base a real textures/hd directory at the very place of the mount point.
// Listing it must merge both sources, and listing its parent must show hd/ once and not twice.
TEST_F(MountPoint, ListingsShowTheWayBesideWhatTheOtherRootsHold) {
  temp_.WriteFile("base/textures/hd/base-only.png", "a file the base has under hd/");
  const struct {
    const char* path;
    std::vector<Listed> expected;
  } cases[] = {
      {"app:textures/", {{"app:textures/hd/", true}, {"app:textures/wall.png", false}}},
      {"app:textures/hd",
       {{"app:textures/hd/base-only.png", false},
        {"app:textures/hd/sky/", true},
        {"app:textures/hd/wall.png", false}}},
      {"app:", {{"app:readme.txt", false}, {"app:textures/", true}}},
      {"pack:", {{"pack:textures/", true}}},
      {"pack:textures", {{"pack:textures/hd/", true}}},
      {"pack:textures/hd/",
       {{"pack:textures/hd/sky/", true}, {"pack:textures/hd/wall.png", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    bool opened = false;
    std::vector<Listed> listed = ListVeskPath(c.path, &opened);
    ASSERT_TRUE(opened);
    // Entries come in the order walked, so they are sorted by full name, and the expected lists
    // must be written in that order. Sorting keeps duplicates, so an entry listed twice still
    // fails the comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.expected);
  }
  for (const char* beside : {"pack:sounds/", "pack:textures/h/", "pack:Textures/"}) {
    SCOPED_TRACE(beside);
    veskfsClearError();
    // Starts as true, so that the false expected below must have been set by the call.
    bool opened = true;
    ListVeskPath(beside, &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
  }
  // What a listing tells of a directory on the way, as stat tells it.
  veskfsEnumHandle* walk = veskFSCreateEnum("pack:");
  ASSERT_NE(walk, nullptr);
  // The walk has to step onto an entry before its information can be asked for. The only entry of
  // pack: is textures/, the same directory that is stated below.
  ASSERT_TRUE(veskfsMoveNext(walk));
  veskfsInfo listedInfo{}, statInfo{};
  EXPECT_EQ(veskfsGetInfo(walk, &listedInfo), 1);
  veskfsCloseEnum(walk);
  ASSERT_EQ(veskFSStat("pack:textures", &statInfo), 1);
  EXPECT_EQ(listedInfo.type, VESKFS_TYPE_DIRECTORY);
  EXPECT_EQ(listedInfo.modified, statInfo.modified);
  // Both structures start zeroed, so two times that were never filled in would also be equal; this
  // rules that out.
  EXPECT_NE(statInfo.modified, 0);
}

// A write needs a writable root that covers the path. pack: has one only below its point, while in
// app: the base covers everything and comes first.
TEST_F(MountPoint, WritesGoBelowThePointAndNowhereBesideIt) {
  ASSERT_TRUE(WriteThroughStub("pack:textures/hd/new.png", "made"));
  EXPECT_EQ(temp_.ReadFile("hd/new.png"), "made");
  veskfsClearError();
  EXPECT_FALSE(WriteThroughStub("pack:sounds/new.ogg", "x"));
  // Reading beside the point fails as not found, but creating a file there fails as read-only,
  // because no root can take it.
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  // In app: the base at the top is the first writable root for every path,
  // the ones below the point included.
  ASSERT_TRUE(WriteThroughStub("app:textures/hd/other.png", "in the base"));
  EXPECT_EQ(temp_.ReadFile("base/textures/hd/other.png"), "in the base");
  // Reading follows the same order as writing here, so the file just made is found in the base and
  // not in the pack.
  EXPECT_EQ(Which("app:textures/hd/other.png"), Root("base"));
}

// The flags belong to each mount and not to the directory: hd is mounted under two of these names
// with different ones. They govern the part of a path after the point, so nc:at/SKY/day.PNG is
// found while nc:AT/Sky/Day.png is not.
TEST_F(MountPoint, TheRootsRulesHoldBelowThePoint) {
  temp_.WriteFile("outside.txt", "outside");
  temp_.WriteFile("nocase/Sky/Day.png", "day");
  ASSERT_TRUE(MountWith("conf:at/", temp_ / "hd", VESKFS_MOUNT_CONFINED));
  ASSERT_TRUE(MountWith("ro:at/", temp_ / "hd", kReadOnly));
  ASSERT_TRUE(MountWith("nc:at/", temp_ / "nocase", VESKFS_MOUNT_CASE_INSENSITIVE));
  temp_.WriteFile("pack.zip", MakeZip({{"Sky/Day.png", "zipped"}}));
  ASSERT_TRUE(MountWith("zip:at/", temp_ / "pack.zip", VESKFS_MOUNT_CASE_INSENSITIVE));
  const struct {
    const char* label;
    const char* path;
    const char* content;
    std::string which;
  } cases[] = {
      {"confined, climbing out", "conf:at/../../outside.txt", "(none)",
       Failed(VESKFS_ERR_PERMISSION_DENIED)},
      {"confined, climbing back in", "conf:at/sky/../wall.png", "hd wall", Root("hd")},
      {"read-only, read", "ro:at/wall.png", "hd wall", Root("hd")},
      {"case-insensitive below the point", "nc:at/SKY/day.PNG", "day", Root("nocase")},
      {"the point itself keeps its case", "nc:AT/Sky/Day.png", "(none)",
       Failed(VESKFS_ERR_NOT_FOUND)},
      {"an archive below the point", "zip:at/sky/DAY.png", "zipped", Root("pack.zip")},
      {"an archive, beside the point", "zip:Sky/Day.png", "(none)", Failed(VESKFS_ERR_NOT_FOUND)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The "climbing back in" case uses ".." but never leaves hd, since sky/.. is hd itself, so
    // confinement lets it through.
    EXPECT_EQ(ReadThroughStub(c.path), c.content);
    EXPECT_EQ(Which(c.path), c.which);
  }
  veskfsClearError();
  EXPECT_FALSE(WriteThroughStub("ro:at/new.png", "x"));
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  veskfsInfo info{};
  ASSERT_EQ(veskFSStat("ro:", &info), 1);
  EXPECT_EQ(info.type, VESKFS_TYPE_DIRECTORY);
  // The directory on the way exists only through the read-only mount, and it takes over that
  // root's flag. The mask leaves other flags free to be set.
  EXPECT_EQ(info.flags & VESKFS_INFO_READ_ONLY, VESKFS_INFO_READ_ONLY);
  veskfsClearError();
  // Confinement holds for translation as well, so a host cannot obtain a system path that the
  // reading calls would refuse.
  EXPECT_EQ(veskFSVeskToSyspath("conf:at/../../outside.txt", nullptr, 0), 0u);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
}

// A point may not hold an empty component, "." or "..", whether or not a '/' ends it. "app:/" is
// refused too, and is not taken as the top of the name.
TEST_F(MountPoint, BadMountPointsAreRefused) {
  for (const char* name : {"app:/x/", "app:x//y/", "app:./x/", "app:x/../y/", "app:x/.", "app:/"}) {
    SCOPED_TRACE(name);
    veskfsClearError();
    EXPECT_EQ(veskFSMount(name, (temp_ / "hd").c_str(), kAppend), 0);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  }
  // Only the two roots from SetUp remain, so no refused mount was added in part.
  EXPECT_EQ(Roots("app:"),
            "app:\t\t" + Root("base") + "\napp:textures/hd/\t\t" + Root("hd") + "\n");
}

TEST_F(MountPoint, RootsAreListedWithTheirPointsFlagsAndPaths) {
  const std::string archive = Root("pack.zip");
  {
    // An empty archive is a read-only root whatever its flags say.
    const unsigned char endRecord[22] = {0x50, 0x4b, 0x05, 0x06};
    // The length is passed explicitly because the array is mostly zeros, and a zero would
    // otherwise end the string early.
    temp_.WriteFile("pack.zip", std::string(reinterpret_cast<const char*>(endRecord), 22));
  }
  const uint32_t all = VESKFS_MOUNT_READ_ONLY | VESKFS_MOUNT_CONFINED |
                       VESKFS_MOUNT_CASE_INSENSITIVE | VESKFS_MOUNT_NO_LINKS;
  // SetUp left base and then hd at textures/hd/. This root goes in front of both and the archive
  // below goes behind them, which gives the four lines expected.
  ASSERT_TRUE(MountWith("app:mods/", temp_ / "hd", kPrepend | all));
  ASSERT_TRUE(MountWith("app:", archive, kAppend | VESKFS_MOUNT_CONFINED));
  // The flags are named in a fixed order, and the ones that only place a root are not shown. The
  // archive lists "ro" although it was mounted with the confined flag alone.
  const std::string expected = "app:mods/\tro,confined,nocase,nolinks\t" + Root("hd") +
                               "\napp:\t\t" + Root("base") + "\napp:textures/hd/\t\t" + Root("hd") +
                               "\napp:\tro,confined\t" + archive + "\n";
  EXPECT_EQ(Roots("app:"), expected);

  // The length protocol of veskFSVeskToSyspath.
  const uint32_t full = static_cast<uint32_t>(expected.size());
  char buffer[8];
  // A buffer that is too small still gets the full length as the answer, and is filled to its last
  // byte without a terminator: 8 bytes hold just "app:mods".
  EXPECT_EQ(veskFSGetMountRoots("app:", buffer, sizeof buffer), full);
  EXPECT_EQ(std::string(buffer, sizeof buffer), expected.substr(0, sizeof buffer));
  veskfsClearError();
  // A null buffer may only be passed with length 0, which asks for the length; with 4 it is a bad
  // argument.
  EXPECT_EQ(veskFSGetMountRoots("app:", nullptr, 4), 0u);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  const struct {
    const char* name;
    int32_t error;
  } refused[] = {
      {nullptr, VESKFS_ERR_BAD_ARGUMENT},    {"", VESKFS_ERR_BAD_ARGUMENT},
      {"app", VESKFS_ERR_NOT_MOUNTED},       {"APP:", VESKFS_ERR_NOT_MOUNTED},
      {"app:mods/", VESKFS_ERR_NOT_MOUNTED},  // a name, not a mount point
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    veskfsClearError();
    EXPECT_EQ(veskFSGetMountRoots(c.name, buffer, sizeof buffer), 0u);
    EXPECT_EQ(veskfsLastError(), c.error);
  }
  // The cast gives both elements the type const char*; a bare nullptr beside "" would leave the
  // list without a single element type.
  for (const char* path : {static_cast<const char*>(nullptr), ""}) {
    veskfsClearError();
    EXPECT_EQ(veskFSWhichRoot(path, buffer, sizeof buffer), 0u);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  }
  // An unknown name gives a different reason from a path missing inside a mounted name, which is
  // reported as not found.
  EXPECT_EQ(Which("nomount:x"), Failed(VESKFS_ERR_NOT_MOUNTED));
  EXPECT_EQ(Which("readme.txt"), Root("base")) << "a path without ':' is taken inside app:";
}

}  // namespace
}  // namespace veskfs::test
