// veskFSRemove, veskFSRename and veskFSMakeDirectory through every kind of
// root: plain, layered (a writable root before a read-only one), read-only,
// confined, case-insensitive and an archive. Each case runs on a fresh tree;
// a refused change must leave the whole tree as it was, and a change that
// succeeds must leave the last error as the host had it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mount/mount_fixture.h"
#include "os/os.h"
#include "support/replaced_call.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// What the host had as its last error before each call (bad argument, from a
// failing call of its own): a success must leave it so.
void SetHostsError() {
  EXPECT_EQ(veskfsCreateFile(nullptr, 0), nullptr);
}

// The trees and mounts every case starts from, made afresh; the names are
// unmounted when it ends.
class Trees {
 public:
  Trees() {
    temp_.WriteFile("plain/file.txt", "plain");
    temp_.WriteFile("plain/other.txt", "other");
    temp_.MakeDir("plain/empty");
    temp_.WriteFile("plain/full/x.txt", "x");
    temp_.WriteFile("save/own.txt", "own");
    temp_.WriteFile("save/both.txt", "save both");
    temp_.WriteFile("base/both.txt", "base both");
    temp_.WriteFile("base/baseonly.txt", "base only");
    temp_.WriteFile("ro/file.txt", "ro");
    temp_.WriteFile("conf/file.txt", "conf");
    temp_.MakeDir("conf/sub");
    temp_.WriteFile("outside.txt", "outside");
    temp_.WriteFile("ci/Dir/File.txt", "ci");
    temp_.WriteFile("arc.zip", MakeZip({{"file.txt", "in the archive"}}));
    veskFSMountPath("plain:", (temp_ / "plain").c_str());
    Mount("layer:", "save", 0);
    Mount("layer:", "base", VESKFS_MOUNT_APPEND | VESKFS_MOUNT_READ_ONLY);
    Mount("ro:", "ro", VESKFS_MOUNT_READ_ONLY);
    Mount("conf:", "conf", VESKFS_MOUNT_CONFINED);
    Mount("ci:", "ci", VESKFS_MOUNT_CASE_INSENSITIVE);
    Mount("arc:", "arc.zip", 0);
  }
  ~Trees() {
    for (const char* name : {"plain:", "layer:", "ro:", "conf:", "ci:", "arc:"})
      veskFSUnmountPath(name);
  }
  const TempDir& temp() const { return temp_; }

 private:
  void Mount(const char* name, const char* dir, uint32_t flags) {
    EXPECT_EQ(veskFSMount(name, (temp_ / dir).c_str(), flags), 1) << name;
  }
  TempDir temp_;
};

class TreeChanges : public MountTest {
 protected:
  // Runs call on fresh trees: result and reason as expected; on failure the
  // tree unchanged, on success the last error untouched and check's look.
  template <typename Call, typename Check>
  void Expect(const std::string& label, veskfsBool result, int32_t reason, Call call, Check check) {
    SCOPED_TRACE(label);
    Trees trees;
    const std::string before = trees.temp().Listing();
    SetHostsError();
    ASSERT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
    EXPECT_EQ(call(), result);
    if (result == 0) {
      EXPECT_EQ(veskfsLastError(), reason);
      EXPECT_EQ(trees.temp().Listing(), before) << "a refused change changed the tree";
    } else {
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT) << "a success set the last error";
      check(trees.temp());
    }
  }
};

struct RemoveCase {
  const char* path;
  veskfsBool result;
  int32_t reason;
  const char* gone;  // relative to the temporary directory, on success
};

TEST_F(TreeChanges, RemoveThroughEveryKindOfRoot) {
  const RemoveCase cases[] = {
      {"plain:file.txt", 1, 0, "plain/file.txt"},
      {"plain:empty/", 1, 0, "plain/empty"},
      {"plain:full", 0, VESKFS_ERR_EXISTS, nullptr},
      {"plain:missing.txt", 0, VESKFS_ERR_NOT_FOUND, nullptr},
      {"plain:file.txt/below", 0, VESKFS_ERR_NOT_A_DIRECTORY, nullptr},
      {"plain:", 0, VESKFS_ERR_BAD_ARGUMENT, nullptr},
      {"nomount:file.txt", 0, VESKFS_ERR_NOT_MOUNTED, nullptr},
      {"layer:own.txt", 1, 0, "save/own.txt"},
      {"layer:baseonly.txt", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr},
      {"layer:nowhere.txt", 0, VESKFS_ERR_NOT_FOUND, nullptr},
      {"ro:file.txt", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr},
      {"ro:missing.txt", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr},
      {"arc:file.txt", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr},
      {"conf:file.txt", 1, 0, "conf/file.txt"},
      {"conf:../outside.txt", 0, VESKFS_ERR_PERMISSION_DENIED, nullptr},
      {"conf:sub/../file.txt", 1, 0, "conf/file.txt"},
      {"conf:sub/..", 0, VESKFS_ERR_BAD_ARGUMENT, nullptr},
      {"ci:dir/FILE.TXT", 1, 0, "ci/Dir/File.txt"},
  };
  for (const RemoveCase& c : cases) {
    Expect(
        c.path, c.result, c.reason, [&] { return veskFSRemove(c.path); },
        [&](const TempDir& temp) { EXPECT_FALSE(temp.Exists(c.gone)); });
  }
}

struct RenameCase {
  const char* from;
  const char* to;
  veskfsBool result;
  int32_t reason;
  const char* lands;    // on success, relative: where from's content now is
  const char* content;  // what it holds (a directory: the file below it)
};

TEST_F(TreeChanges, RenameThroughEveryKindOfRoot) {
  const RenameCase cases[] = {
      {"plain:file.txt", "plain:renamed.txt", 1, 0, "plain/renamed.txt", "plain"},
      {"plain:file.txt", "plain:other.txt", 1, 0, "plain/other.txt", "plain"},
      {"plain:full/", "plain:moved", 1, 0, "plain/moved/x.txt", "x"},
      {"plain:file.txt", "plain:empty", 0, VESKFS_ERR_IS_A_DIRECTORY, nullptr, nullptr},
      {"plain:full", "plain:empty", 0, VESKFS_ERR_EXISTS, nullptr, nullptr},
      {"plain:empty", "plain:other.txt", 0, VESKFS_ERR_NOT_A_DIRECTORY, nullptr, nullptr},
      {"plain:missing.txt", "plain:x.txt", 0, VESKFS_ERR_NOT_FOUND, nullptr, nullptr},
      {"plain:file.txt", "plain:nodir/x.txt", 0, VESKFS_ERR_NOT_FOUND, nullptr, nullptr},
      {"plain:", "plain:x", 0, VESKFS_ERR_BAD_ARGUMENT, nullptr, nullptr},
      {"plain:file.txt", "plain:", 0, VESKFS_ERR_BAD_ARGUMENT, nullptr, nullptr},
      {"plain:file.txt", "layer:file.txt", 0, VESKFS_ERR_NOT_SUPPORTED, nullptr, nullptr},
      {"plain:file.txt", "nomount:x", 0, VESKFS_ERR_NOT_MOUNTED, nullptr, nullptr},
      {"layer:own.txt", "layer:moved.txt", 1, 0, "save/moved.txt", "own"},
      {"layer:own.txt", "layer:baseonly.txt", 1, 0, "save/baseonly.txt", "own"},
      {"layer:baseonly.txt", "layer:x.txt", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr, nullptr},
      {"ro:file.txt", "ro:x.txt", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr, nullptr},
      {"arc:file.txt", "arc:x.txt", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr, nullptr},
      {"conf:file.txt", "conf:sub/../moved.txt", 1, 0, "conf/moved.txt", "conf"},
      {"conf:file.txt", "conf:../escaped.txt", 0, VESKFS_ERR_PERMISSION_DENIED, nullptr, nullptr},
      {"conf:../outside.txt", "conf:in.txt", 0, VESKFS_ERR_PERMISSION_DENIED, nullptr, nullptr},
      {"ci:DIR/file.txt", "ci:dir/Kept.txt", 1, 0, "ci/Dir/Kept.txt", "ci"},
  };
  for (const RenameCase& c : cases) {
    Expect(
        std::string(c.from) + " -> " + c.to, c.result, c.reason,
        [&] { return veskFSRename(c.from, c.to); },
        [&](const TempDir& temp) { EXPECT_EQ(temp.ReadFile(c.lands), c.content); });
  }
}

struct MakeCase {
  const char* path;
  veskfsBool result;
  int32_t reason;
  const char* made;  // on success, relative: a directory
};

TEST_F(TreeChanges, MakeDirectoryThroughEveryKindOfRoot) {
  const MakeCase cases[] = {
      {"plain:a/b/c", 1, 0, "plain/a/b/c"},
      {"plain:a/b/c/", 1, 0, "plain/a/b/c"},
      {"plain:empty", 1, 0, "plain/empty"},
      {"plain:", 1, 0, "plain"},
      {"plain:file.txt", 0, VESKFS_ERR_EXISTS, nullptr},
      {"plain:file.txt/x", 0, VESKFS_ERR_NOT_A_DIRECTORY, nullptr},
      {"layer:new/dir", 1, 0, "save/new/dir"},
      {"ro:new", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr},
      {"arc:new", 0, VESKFS_ERR_READ_ONLY_FILE_SYSTEM, nullptr},
      {"conf:in/side", 1, 0, "conf/in/side"},
      {"conf:../up", 0, VESKFS_ERR_PERMISSION_DENIED, nullptr},
      {"ci:DIR/new", 1, 0, "ci/Dir/new"},
      {"nomount:x", 0, VESKFS_ERR_NOT_MOUNTED, nullptr},
  };
  for (const MakeCase& c : cases) {
    Expect(
        c.path, c.result, c.reason, [&] { return veskFSMakeDirectory(c.path); },
        [&](const TempDir& temp) { EXPECT_TRUE(temp.IsDir(c.made)); });
  }
}

TEST_F(TreeChanges, ARemovedFileShowsTheBaseFileOfItsNameAgain) {
  Trees trees;
  EXPECT_EQ(ReadThroughStub("layer:both.txt"), "save both");
  ASSERT_EQ(veskFSRemove("layer:both.txt"), 1);
  EXPECT_EQ(ReadThroughStub("layer:both.txt"), "base both");
  veskfsInfo info{};
  ASSERT_EQ(veskFSStat("layer:both.txt", &info), 1);
  EXPECT_EQ(info.type, VESKFS_TYPE_FILE);
  EXPECT_NE(info.flags & VESKFS_INFO_READ_ONLY, 0) << "the read-only root's file shows";
  EXPECT_EQ(veskFSRemove("layer:both.txt"), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  EXPECT_EQ(trees.temp().ReadFile("base/both.txt"), "base both");
}

// A writable mount whose directory lies inside another mount's read-only
// root: nothing in it changes, as veskFSCreateDirectory makes nothing there.
TEST_F(TreeChanges, NothingChangesInsideAReadOnlyRootOfAnotherName) {
  temp_.WriteFile("shared/saves/slot.dat", "slot");
  ASSERT_TRUE(MountWith("shared:", temp_ / "shared", VESKFS_MOUNT_READ_ONLY));
  ASSERT_TRUE(MountWith("inner:", temp_ / "shared/saves", 0));
  const std::string before = temp_.Listing();
  EXPECT_EQ(veskFSRemove("inner:slot.dat"), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  EXPECT_EQ(veskFSRename("inner:slot.dat", "inner:other.dat"), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  EXPECT_EQ(veskFSMakeDirectory("inner:new"), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  EXPECT_EQ(temp_.Listing(), before);
}

ErrorCode NoSpace(const platform::PathUnit*, const platform::PathUnit*) {
  return ErrorCode::kNoSpace;
}
ErrorCode DeviceFails(const platform::PathUnit*) {
  return ErrorCode::kIo;
}

// The OS's refusal, whatever it is, is the reason given: here one the tree
// cannot produce on demand, through the platform table.
TEST_F(TreeChanges, TheSystemsRefusalIsTheReason) {
  Trees trees;
  const std::string before = trees.temp().Listing();
  {
    const ReplacedCall renames(&platform::Syscalls::renameEntry, NoSpace);
    EXPECT_EQ(veskFSRename("plain:file.txt", "plain:x.txt"), 0);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NO_SPACE);
  }
  {
    const ReplacedCall removes(&platform::Syscalls::removeFile, DeviceFails);
    EXPECT_EQ(veskFSRemove("layer:own.txt"), 0);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_IO);
  }
  EXPECT_EQ(trees.temp().Listing(), before);
}

// Links against the roots' rules: a confined root changes nothing a link
// leads out to, a no-links root nothing through a link, and a link into a
// read-only root is refused by identity; a plain root removes a link itself.
TEST_F(TreeChanges, LinksKeepTheRootsRules) {
#ifdef _WIN32
  GTEST_SKIP() << "making links needs privileges on Windows; the POSIX build runs this";
#else
  namespace fs = std::filesystem;
  temp_.WriteFile("outdir/victim.txt", "victim");
  temp_.WriteFile("conf/file.txt", "conf");
  temp_.WriteFile("nl/real/f.txt", "f");
  temp_.WriteFile("ro/kept.txt", "kept");
  temp_.WriteFile("plain/target.txt", "target");
  fs::create_directory_symlink(U8(temp_ / "outdir"), U8(temp_ / "conf/out"));
  fs::create_directory_symlink("real", U8(temp_ / "nl/in"));
  fs::create_directory_symlink(U8(temp_ / "ro"), U8(temp_ / "plain/ro"));
  fs::create_symlink("target.txt", U8(temp_ / "plain/link.txt"));
  ASSERT_TRUE(MountWith("conf:", temp_ / "conf", VESKFS_MOUNT_CONFINED));
  ASSERT_TRUE(MountWith("nl:", temp_ / "nl", VESKFS_MOUNT_NO_LINKS));
  ASSERT_TRUE(MountWith("ro:", temp_ / "ro", VESKFS_MOUNT_READ_ONLY));
  ASSERT_TRUE(MountWith("plain:", temp_ / "plain", 0));
  const std::string before = temp_.Listing();
  const struct {
    const char* label;
    veskfsBool (*call)();
    int32_t reason;
  } refused[] = {
      {"a file a link leads out to", [] { return veskFSRemove("conf:out/victim.txt"); },
       VESKFS_ERR_PERMISSION_DENIED},
      {"a rename out through a link", [] { return veskFSRename("conf:file.txt", "conf:out/x"); },
       VESKFS_ERR_PERMISSION_DENIED},
      {"a directory out through a link", [] { return veskFSMakeDirectory("conf:out/new"); },
       VESKFS_ERR_PERMISSION_DENIED},
      {"through a link, no links allowed", [] { return veskFSRemove("nl:in/f.txt"); },
       VESKFS_ERR_PERMISSION_DENIED},
      {"through a link into a read-only root", [] { return veskFSRemove("plain:ro/kept.txt"); },
       VESKFS_ERR_READ_ONLY_FILE_SYSTEM},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    veskfsClearError();
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(veskfsLastError(), c.reason);
  }
  EXPECT_EQ(temp_.Listing(), before);
  ASSERT_EQ(veskFSRemove("plain:link.txt"), 1);
  EXPECT_EQ(temp_.ReadFile("plain/target.txt"), "target") << "the link went, not its target";
#endif
}

TEST_F(TreeChanges, NullAndEmptyArgumentsAreRefused) {
  EXPECT_EQ(veskFSRemove(nullptr), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  veskfsClearError();
  EXPECT_EQ(veskFSRemove(""), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  veskfsClearError();
  EXPECT_EQ(veskFSRename("app:x", nullptr), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  veskfsClearError();
  EXPECT_EQ(veskFSRename("", "app:x"), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  veskfsClearError();
  EXPECT_EQ(veskFSMakeDirectory(nullptr), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
}

}  // namespace
}  // namespace veskfs::test
