// The mount table through its exports: translating vesk paths (the length
// protocol byte by byte, and which text selects which mount), mounting and
// unmounting, and creating single directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mount/mount_fixture.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

constexpr char kCanary = 'Z';

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class VeskToSyspath : public MountTest {};

// Every length case of the protocol, with every byte of a canary-filled buffer
// checked: what must be written and what must be left alone.
TEST_F(VeskToSyspath, LengthProtocol) {
  temp_.MakeDir("d");
  Mount("len:", temp_ / "d");
  const std::string result = temp_ / "d/abc";
  const auto full = static_cast<uint32_t>(result.size());
  const auto mounted = static_cast<uint32_t>((temp_ / "d").size());  // before the '/'
  const std::string zeros(8, '\0');

  const struct {
    const char* label;
    const char* path;
    bool nullDest;
    uint32_t length;
    uint32_t returned;
    std::string written;  // the first bytes of the buffer; the rest keeps the canary
  } cases[] = {
      {"length 0, null dest: only the length", "len:abc", true, 0, full, ""},
      {"length 0: nothing written", "len:abc", false, 0, full, ""},
      {"null dest with a length", "len:abc", true, 5, 0, ""},
      {"length equal: every byte, no terminator", "len:abc", false, full, full, result},
      {"one short: cut, no terminator", "len:abc", false, full - 1, full,
       result.substr(0, full - 1)},
      {"length 1", "len:abc", false, 1, full, result.substr(0, 1)},
      {"cut where the mount's path ends", "len:abc", false, mounted, full,
       result.substr(0, mounted)},
      {"cut after the '/'", "len:abc", false, mounted + 1, full, result.substr(0, mounted + 1)},
      {"one more: terminated", "len:abc", false, full + 1, full, result + '\0'},
      {"larger: zero-filled to the length", "len:abc", false, full + 7, full,
       result + std::string(7, '\0')},
      {"no mount: zero-filled, 0", "nomount:abc", false, 8, 0, zeros},
      {"no mount, length 0", "nomount:abc", false, 0, 0, ""},
      {"no mount, null dest", "nomount:abc", true, 8, 0, ""},
      {"no ':' at all: zero-filled, 0", "len", false, 8, 0, zeros},
      {"empty path: nothing written", "", false, 8, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<char> buffer(full + 16, kCanary);
    const uint32_t got =
        veskFSVeskToSyspath(c.path, c.nullDest ? nullptr : buffer.data(), c.length);
    EXPECT_EQ(got, c.returned);
    std::string expected = c.written;
    expected.resize(buffer.size(), kCanary);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
  }

  std::vector<char> buffer(16, kCanary);
  EXPECT_EQ(veskFSVeskToSyspath(nullptr, buffer.data(), 8), 0u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(16, kCanary));
}

// The prefix is the text up to and including the first ':', looked up exactly
// as given (after '\' -> '/'); the mount's stored text, one '/' and the rest
// make the result.
TEST_F(VeskToSyspath, PrefixSelectsTheMount) {
  for (const char* dir : {"app", "upper", "ab", "trail", "bsdir", "cdir"}) temp_.MakeDir(dir);
  Mount("app:", temp_ / "app");
  Mount("APP:", temp_ / "upper");
  Mount("a\\b:", temp_ / "ab");
  Mount("slash:", temp_ / "trail/");
  Mount("bs:", Backslashed(temp_ / "bsdir"));
  Mount("colon:", temp_ / "cdir:");  // the backend drops the ':', the stored text keeps it

  const std::string app = temp_ / "app";
  const struct {
    const char* veskPath;
    std::string expected;
  } cases[] = {
      {"app:a\\b.txt", app + "/a/b.txt"},
      {"app:", app + "/"},
      {"app:/x", app + "//x"},
      {"app:a:b", app + "/a:b"},
      {"APP:x", temp_ / "upper/x"},
      {"App:x", ""},
      {"a\\b:x", temp_ / "ab/x"},
      {"a/b:x", temp_ / "ab/x"},
      {"slash:x", temp_ / "trail//x"},
      {"slash:", temp_ / "trail//"},
      {"bs:x", temp_ / "bsdir/x"},
      {"colon:x", temp_ / "cdir:/x"},
      {"app", ""},
      {"x:app:y", ""},
      {"dir/app:x", ""},
      {" app:x", ""},
      {"C:/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.veskPath);
    EXPECT_EQ(Translate(c.veskPath), c.expected);
  }
}

// Each path asked right after a translation through "app:" (which the thread
// then remembers): paths that only start like the prefix, are shorter than it,
// or carry a '\\' in the prefix or the rest give what a first lookup gives.
TEST_F(VeskToSyspath, PathsAfterARememberedTranslation) {
  temp_.MakeDir("app");
  Mount("app:", temp_ / "app");
  const std::string app = temp_ / "app";
  const struct {
    const char* veskPath;
    std::string expected;
  } cases[] = {
      {"app:x", app + "/x"},
      {"app:", app + "/"},
      {"app:a\\b.txt", app + "/a/b.txt"},
      {"app:x\\", app + "/x/"},
      {"app:\\", app + "//"},
      {"app:a:b", app + "/a:b"},
      {"app\\:x", ""},
      {"apps:x", ""},
      {"App:x", ""},
      {"app", ""},
      {"ap", ""},
      {"a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.veskPath);
    ASSERT_EQ(Translate("app:warm"), app + "/warm");
    EXPECT_EQ(Translate(c.veskPath), c.expected);
    EXPECT_EQ(Translate(c.veskPath), c.expected) << "asked twice";
  }
}

// The same with a few names (which are looked up in turn rather than in the
// tree): names that share their start or differ only in case or length.
TEST_F(VeskToSyspath, PrefixSelectsTheMountAmongFew) {
  for (const char* dir : {"app", "upper", "ap"}) temp_.MakeDir(dir);
  Mount("app:", temp_ / "app");
  Mount("APP:", temp_ / "upper");
  Mount("ap:", temp_ / "ap");
  const struct {
    const char* veskPath;
    std::string expected;
  } cases[] = {
      {"app:x", temp_ / "app/x"},
      {"APP:x", temp_ / "upper/x"},
      {"ap:x", temp_ / "ap/x"},
      {"ap:p:x", temp_ / "ap/p:x"},
      {"App:x", ""},
      {"apps:x", ""},
      {"a:x", ""},
      {":x", ""},
      {"appx", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.veskPath);
    EXPECT_EQ(Translate(c.veskPath), c.expected);
  }
}

// A drive letter is a prefix like any other: "C:" selects a mount of that name
// and nothing else. (On Windows every system path starts with one, which must
// not make it a vesk path.)
TEST_F(VeskToSyspath, DriveLetterIsAMountName) {
  temp_.MakeDir("drive");
  EXPECT_EQ(Translate("C:/x"), "");
  Mount("C:", temp_ / "drive");
  EXPECT_EQ(Translate("C:/x"), temp_ / "drive//x");
  EXPECT_EQ(Translate("C:\\x"), temp_ / "drive//x");
  EXPECT_EQ(Translate("c:/x"), "");
  veskFSUnmountPath("C:");
  EXPECT_EQ(Translate("C:/x"), "");
}

class MountPath : public MountTest {};

TEST_F(MountPath, RemountKeepsTheFirstDirectory) {
  temp_.MakeDir("first");
  temp_.MakeDir("second");
  Mount("keep:", temp_ / "first");
  Mount("keep:", temp_ / "second");
  EXPECT_EQ(Translate("keep:x"), temp_ / "first/x");

  // Moving a name takes an unmount first.
  veskFSUnmountPath("keep:");
  EXPECT_EQ(Translate("keep:x"), "");
  Mount("keep:", temp_ / "second");
  EXPECT_EQ(Translate("keep:x"), temp_ / "second/x");
}

TEST_F(MountPath, NothingIsStoredForAFileOrAMissingPath) {
  temp_.WriteFile("file.txt", "not a directory");
  temp_.MakeDir("dir");
  Mount("file:", temp_ / "file.txt");
  Mount("missing:", temp_ / "nothing");
  Mount("missing:", temp_ / "dir/nothing/");
  Mount("emptypath:", "");
  Mount("", temp_ / "dir");
  veskFSMountPath(nullptr, (temp_ / "dir").c_str());
  veskFSMountPath("nullpath:", nullptr);
  EXPECT_TRUE(GetMountTable().empty());
  EXPECT_EQ(Translate("file:x"), "");
  EXPECT_EQ(Translate("missing:x"), "");
}

// A name is a key as given: without a ':' at its end, or with another ':'
// before it, no vesk path can select it, yet it is stored and removed by its
// exact text.
TEST_F(MountPath, NamesThatNoPathReaches) {
  temp_.MakeDir("d");
  Mount("nocolon", temp_ / "d");
  Mount("two:parts:", temp_ / "d");
  EXPECT_TRUE(Stored("nocolon"));
  EXPECT_TRUE(Stored("two:parts:"));
  for (const char* path : {"nocolon", "nocolon:x", "two:parts:x", "two:x"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Translate(path), "");
  }

  veskFSUnmountPath("nocolon:");
  veskFSUnmountPath("two:");
  EXPECT_TRUE(Stored("nocolon"));
  EXPECT_TRUE(Stored("two:parts:"));
  veskFSUnmountPath("nocolon");
  veskFSUnmountPath("two:parts:");
  EXPECT_TRUE(GetMountTable().empty());
}

TEST_F(MountPath, UnmountTakesTheWholeNameExactly) {
  temp_.MakeDir("d");
  Mount("app:", temp_ / "d");
  Mount("a\\b:", temp_ / "d");
  const char* const others[] = {"app:x", "app", "APP:", "app:/", "", nullptr};
  for (const char* other : others) {
    veskFSUnmountPath(other);
    EXPECT_EQ(Translate("app:x"), temp_ / "d/x") << (other != nullptr ? other : "(null)");
  }
  veskFSUnmountPath("app:");
  EXPECT_EQ(Translate("app:x"), "");

  veskFSUnmountPath("a/b:");  // the same key as a\b:
  EXPECT_EQ(Translate("a\\b:x"), "");
  EXPECT_TRUE(GetMountTable().empty());
}

// The generation the translation cache compares: every change of the table
// moves it on by one, once the change is made; a lookup, and a change that is
// refused, leave it.
TEST_F(MountPath, EachChangeOfTheTableIsAGeneration) {
  temp_.MakeDir("d");
  temp_.MakeDir("e");
  const uint64_t start = MountTableGeneration();
  EXPECT_GE(start, 1u) << "1 before any change";
  Mount("gen:", temp_ / "d");
  EXPECT_EQ(MountTableGeneration(), start + 1) << "a mount made";
  char dest[8];
  veskFSVeskToSyspath("gen:x", dest, sizeof dest);
  veskfsInfo info;
  veskFSStat("gen:", &info);
  EXPECT_EQ(MountTableGeneration(), start + 1) << "reading is no change";
  Mount("gen:", temp_ / "e");
  EXPECT_EQ(MountTableGeneration(), start + 1) << "a name taken: nothing changed";
  ASSERT_TRUE(MountWith("gen:", temp_ / "e", VESKFS_MOUNT_APPEND));
  EXPECT_EQ(MountTableGeneration(), start + 2) << "a root added";
  veskFSUnmountPath("other:");
  EXPECT_EQ(MountTableGeneration(), start + 2) << "nothing to unmount";
  veskFSUnmountPath("gen:");
  EXPECT_EQ(MountTableGeneration(), start + 3) << "a name unmounted";
}

TEST_F(MountPath, InitFileSystemChangesNothing) {
  temp_.MakeDir("d");
  veskFSInitFileSystem();
  Mount("app:", temp_ / "d");
  veskFSInitFileSystem();
  EXPECT_EQ(Translate("app:x"), temp_ / "d/x");
  EXPECT_EQ(GetMountTable().size(), 1u);
}

class CreateDirectory : public MountTest {};

TEST_F(CreateDirectory, MakesExactlyOneDirectory) {
  temp_.WriteFile("file.txt", "x");
  const struct {
    std::string path;
    int32_t result;
  } cases[] = {
      {temp_ / "new", 1},
      {temp_ / "new", 0},  // exists now
      {temp_ / "new/", 0},
      {temp_ / "no/such", 0},  // parent missing: not made either
      {Backslashed(temp_ / "bs"), 1},
      {temp_ / "file.txt", 0},
      {temp_ / "file.txt/sub", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(veskFSCreateDirectory(c.path.c_str()), c.result);
  }
  EXPECT_EQ(veskFSCreateDirectory(nullptr), 0);
  EXPECT_EQ(temp_.Listing(), "bs/\nfile.txt\nnew/\n");
}

// The argument is a system path even when its text up to the first ':' is a
// mounted name. On Windows that ':' is the drive letter's; elsewhere the test
// puts one into the last name, where a ':' is an ordinary character.
TEST_F(CreateDirectory, DoesNotResolveThroughTheMounts) {
  temp_.MakeDir("target");
  const bool drive = temp_.path().find(':') != std::string::npos;
  const std::string name = drive ? "mdir" : "m:dir";
  const std::string path = temp_ / name;
  const size_t colon = path.find(':');
  Mount(path.substr(0, colon + 1), temp_ / "target");
  const std::string rest = path.substr(colon + 1);
  ASSERT_EQ(Translate(path), temp_ / "target/" + rest);

  EXPECT_EQ(veskFSCreateDirectory(path.c_str()), 1);
  EXPECT_TRUE(temp_.IsDir(name));
  EXPECT_EQ(temp_.Listing(), name + "/\ntarget/\n");  // and nothing made in target
}

}  // namespace
}  // namespace veskfs::test
