// Bad input to every export: odd paths, modes, counts, seek arguments and
// close orders. Each call must give its documented result and never crash;
// under the sanitizer build each case also shows that nothing leaked or was
// touched after release.
//
// The tests run with work/ inside the temporary directory as the current
// directory, beside a sentinel file: a relative path that reached further
// would change the listing, which is checked when each test ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "api/api_helpers.h"
#include "mount/mount_table.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

struct BadPath {
  std::string label;
  const char* text;  // null for the null pointer
};

// The odd paths, each as text a host could pass. None of them names an
// existing file; a few name an existing directory (the root, on POSIX).
const std::vector<BadPath>& BadPaths() {
  static const std::string longFlat(64 * 1024, 'a');
  static const std::string name255(255, 'n');
  static const std::string name256(256, 'n');
  static const std::vector<BadPath> paths = {
      {"null", nullptr},
      {"empty", ""},
      {"lone colon", ":"},
      {"lone slash", "/"},
      {"only slashes", "//"},
      {"only mixed separators", "\\\\/\\"},
      {"invalid UTF-8 bytes", "\xff\xfe"},
      {"overlong UTF-8 slash", "\xc0\xaf"},
      {"lone continuation byte", "a\x80"},
      {"encoded surrogate", "\xed\xa0\x80"},
      {"control characters", "\x01\x1f\x7f"},
      {"tab and newlines", "a\tb\nc\r"},
      {"64 KiB name", longFlat.c_str()},
      {"255-byte name", name255.c_str()},
      {"256-byte name", name256.c_str()},
  };
  return paths;
}

// What the OS says of a system path: an existing directory. The library opens
// such a path (after dropping one trailing ':') and nothing else.
bool NamesDirectory(const char* text) {
  if (text == nullptr) return false;
  std::string path = text;
  std::replace(path.begin(), path.end(), '\\', '/');  // as the library takes it
  if (!path.empty() && path.back() == ':') path.pop_back();
  if (path.empty()) return false;
  std::error_code error;
  try {
    return fs::is_directory(U8(path), error);
  } catch (const fs::filesystem_error&) {
    return false;  // text Windows cannot take as a name (invalid UTF-8)
  }
}

// Relative to a directory handle: whether the text, joined to its root, names
// that root itself (nothing but separators, or nothing).
bool NamesRoot(const char* text) {
  if (text == nullptr) return false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c != '/' && *c != '\\') return false;
  }
  return true;
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("outside.txt", "sentinel");
    temp_.WriteFile("work/d/f.bin", kContent);
    ASSERT_TRUE(GetMountTable().empty());
    before_ = temp_.Listing();
    cwd_ = std::make_unique<CurrentDirectory>(temp_ / "work");
    dir_ = veskfsOpenDir((temp_ / "work/d").c_str());
    ASSERT_NE(dir_, nullptr);
  }

  void TearDown() override {
    veskfsCloseDir(dir_);
    cwd_.reset();
    EXPECT_EQ(temp_.Listing(), before_) << "an entry was made or removed";
    EXPECT_EQ(temp_.ReadFile("outside.txt"), "sentinel");
    EXPECT_EQ(temp_.ReadFile("work/d/f.bin"), kContent);
    EXPECT_TRUE(GetMountTable().empty()) << "a mount was left behind";
  }

  static constexpr char kContent[] = "0123456789";
  TempDir temp_;
  std::string before_;
  std::unique_ptr<CurrentDirectory> cwd_;
  veskfsDirHandle* dir_ = nullptr;
};

// ---- Paths ---------------------------------------------------------------

TEST_F(BadInput, DirectoryFunctions) {
  for (const BadPath& p : BadPaths()) {
    SCOPED_TRACE(p.label);
    veskfsDirHandle* opened = veskfsOpenDir(p.text);
    EXPECT_EQ(opened != nullptr, NamesDirectory(p.text));
    veskfsCloseDir(opened);

    // The existence questions answer for any text, and only a null one is
    // refused (leaving the flag as it was).
    veskfsBool exists = 7;
    EXPECT_EQ(veskfsIsFileExist(dir_, p.text, &exists), p.text != nullptr ? 1 : 0);
    EXPECT_EQ(exists, p.text != nullptr ? 0 : 7);
    exists = 7;
    EXPECT_EQ(veskfsIsDirectoryExist(dir_, p.text, &exists), p.text != nullptr ? 1 : 0);
    EXPECT_EQ(exists, p.text == nullptr ? 7 : NamesRoot(p.text) ? 1 : 0);

    // The changing operations decline everything, with the odd text in either
    // place.
    EXPECT_EQ(veskfsDeleteDirectory(dir_, p.text), 0);
    EXPECT_EQ(veskfsDeleteFile(dir_, p.text), 0);
    EXPECT_EQ(veskfsRenameFile(dir_, p.text, "f.bin"), 0);
    EXPECT_EQ(veskfsRenameFile(dir_, "f.bin", p.text), 0);
    EXPECT_EQ(veskfsCopyFile(dir_, "f.bin", p.text, 0xFFFFFFFFu), 0);
    EXPECT_EQ(veskfsMoveFile(dir_, p.text, "f.bin", 0xFFFFFFFFu), 0);
  }
}

// In a reading mode nothing of these names exists to be opened. In a writing
// mode veskfsCreateFile still opens nothing: none of them has a separator to
// split at with a name after it.
TEST_F(BadInput, FileFunctions) {
  for (const BadPath& p : BadPaths()) {
    SCOPED_TRACE(p.label);
    for (const int32_t mode : {0, 1, 3, 4}) {
      SCOPED_TRACE(mode);
      veskfsFileHandle* file = veskfsCreateFile(p.text, mode);
      EXPECT_EQ(file, nullptr);
      veskfsCloseFile(file);
    }
    for (const int32_t mode : {0, 3}) {
      veskfsFileHandle* file = veskfsCreateFileIndir(dir_, p.text, mode);
      EXPECT_EQ(file, nullptr) << "mode " << mode;
      veskfsCloseFile(file);
    }
  }
}

TEST_F(BadInput, EnumerationFunctions) {
  for (const BadPath& p : BadPaths()) {
    SCOPED_TRACE(p.label);
    // By system path: an existing directory ending in '/' is walked.
    veskfsEnumHandle* e = veskfsCreateEnum(p.text);
    EXPECT_EQ(e != nullptr, NamesDirectory(p.text));
    veskfsCloseEnum(e);

    // Inside a directory handle: the empty path and bare separators name the
    // handle's own directory, which holds f.bin alone.
    e = veskfsCreateEnumIndir(dir_, p.text);
    ASSERT_EQ(e != nullptr, NamesRoot(p.text));
    if (e != nullptr) {
      ASSERT_TRUE(veskfsMoveNext(e));
      char* name = nullptr;
      ASSERT_TRUE(veskfsGetName(e, &name));
      EXPECT_STREQ(name, "f.bin");
      veskfsFreeName(name);
      EXPECT_FALSE(veskfsMoveNext(e));
    }
    veskfsCloseEnum(e);
  }
}

TEST_F(BadInput, MountFunctions) {
  const std::string d = temp_ / "work/d";
  for (const BadPath& p : BadPaths()) {
    SCOPED_TRACE(p.label);
    const bool text = p.text != nullptr && p.text[0] != '\0';

    // As a mount name: stored exactly as given (normalised), reachable only
    // when its one ':' is its last character, removed by the same text.
    veskFSMountPath(p.text, d.c_str());
    EXPECT_EQ(GetMountTable().size(), text ? 1u : 0u);
    if (text && std::strcmp(p.text, ":") == 0) {
      EXPECT_EQ(veskFSVeskToSyspath(":x", nullptr, 0), d.size() + 2);
    }
    veskFSUnmountPath(p.text);
    EXPECT_TRUE(GetMountTable().empty());

    // As a system path: mounted only when it names an existing directory.
    veskFSMountPath("bad:", p.text);
    EXPECT_EQ(GetMountTable().size(), NamesDirectory(p.text) ? 1u : 0u);
    veskFSUnmountPath("bad:");

    // Unmounting what was never mounted changes nothing.
    veskFSMountPath("held:", d.c_str());
    veskFSUnmountPath(p.text);
    EXPECT_EQ(GetMountTable().size(), 1u);
    veskFSUnmountPath("held:");

    // No mount answers these prefixes. A destination is zero-filled up to its
    // length (text to translate was given) or left as it was (none was).
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(veskFSVeskToSyspath(p.text, buffer, sizeof buffer), 0u);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, text ? '\0' : '#'));
    EXPECT_EQ(veskFSVeskToSyspath(p.text, nullptr, 0), 0u);
    EXPECT_EQ(veskFSVeskToSyspath(p.text, nullptr, 16), 0u);
  }
}

// Every path without a ':' is taken inside app:, mounted here on work/d; none
// of them names a file there, and the others name no mount.
TEST_F(BadInput, StubFunctions) {
  veskFSMountPath("app:", (temp_ / "work/d").c_str());
  for (const BadPath& p : BadPaths()) {
    SCOPED_TRACE(p.label);
    for (const int32_t mode : {0, 3}) {
      StreamStub* stub = veskFSCreateStub(p.text, mode);
      EXPECT_EQ(stub, nullptr) << "mode " << mode;
      veskFSDeleteStub(stub);
    }
    const std::string withMount = p.text == nullptr ? "app:" : std::string("app:") + p.text;
    StreamStub* stub = veskFSCreateStub(withMount.c_str(), 0);
    EXPECT_EQ(stub, nullptr);
    veskFSDeleteStub(stub);
  }
  veskFSUnmountPath("app:");
}

// Names the OS may take or refuse, in a writing mode. What the library decides
// holds everywhere: a name it opens is made where the path says, and an
// enumeration hands it back byte for byte (on POSIX, where names are bytes);
// a name it refuses leaves nothing behind.
TEST_F(BadInput, NamesInAWritingMode) {
  for (const BadPath& p : BadPaths()) {
    if (p.text == nullptr || NamesRoot(p.text) || std::strcmp(p.text, ":") == 0) continue;
    SCOPED_TRACE(p.label);
    const std::string name = p.text;
    const bool invalidUtf8 = name.find_first_of("\x80\xfe\xff\xc0\xed") != std::string::npos;
    veskfsFileHandle* file = veskfsCreateFileIndir(dir_, p.text, 1);
#ifdef _WIN32
    // Control characters are not allowed in Windows names, and a name that is
    // not UTF-8 names nothing there; the 255-byte name makes the full path
    // longer than the classic limit of 260 units.
    if (invalidUtf8) {
      EXPECT_EQ(file, nullptr) << "not UTF-8";
    }
#else
    // POSIX takes any byte but '/' and NUL, up to 255 bytes.
    EXPECT_EQ(file != nullptr, name.size() <= 255) << "the OS takes this name";
#endif
    if (name.size() > 255) {
      EXPECT_EQ(file, nullptr) << "longer than any file system's names";
    }
    if (file == nullptr) {
      EXPECT_EQ(temp_.Listing(), before_);
      continue;
    }
    EXPECT_EQ(veskfsWrite(file, "abc", 3), 3u);
    veskfsCloseFile(file);
    std::set<std::string> listed;
    veskfsEnumHandle* e = veskfsCreateEnumIndir(dir_, "");
    ASSERT_NE(e, nullptr);
    while (veskfsMoveNext(e)) {
      char* got = nullptr;
      ASSERT_TRUE(veskfsGetName(e, &got));
      listed.insert(got);
      veskfsFreeName(got);
    }
    veskfsCloseEnum(e);
    EXPECT_EQ(listed.size(), 2u);
    if (!invalidUtf8) {
      EXPECT_EQ(listed.count(name), 1u) << "the name did not come back as it was given";
    }
#ifndef _WIN32
    EXPECT_EQ(listed.count(name), 1u) << "the name did not come back byte for byte";
#endif
    for (const std::string& entry : listed) {
      if (entry == "f.bin") continue;
      std::error_code error;
      EXPECT_TRUE(fs::remove(temp_ / "work/d" / U8(entry), error)) << error.message();
    }
  }
}

// ---- Modes ---------------------------------------------------------------

// Values without an entry (low three bits 6 or 7) open and make nothing; 8 and
// above use the entry of their low three bits, and since only the values 0 and
// 3 themselves keep from making directories, 8 ("rb") makes them before its
// second open fails. A negative value is never taken by its low three bits:
// -4 would be "wb+" and empty the file, -7 ("wb") and INT32_MIN + 4 likewise,
// and the reading ones would make directories.
TEST_F(BadInput, Modes) {
  const struct {
    int32_t mode;
    bool opensExisting;
    std::string existingAfter;  // f.bin once the handle is closed
    bool opensNew;
    bool makesDirectory;
  } cases[] = {
      {-1, false, kContent, false, false},
      {6, false, kContent, false, false},
      {7, false, kContent, false, false},
      {8, true, kContent, false, true},
      {9, true, "", true, true},
      {INT32_MAX, false, kContent, false, false},
      {INT32_MIN, false, kContent, false, false},
      {-4, false, kContent, false, false},
      {-7, false, kContent, false, false},
      {-8, false, kContent, false, false},
      {-15, false, kContent, false, false},
      {INT32_MIN + 3, false, kContent, false, false},
      {INT32_MIN + 4, false, kContent, false, false},
  };
  const std::string existing = temp_ / "work/d/f.bin";
  const std::string fresh = temp_ / "work/d:new/g.bin";
  veskFSMountPath("app:", (temp_ / "work/d").c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The same table through each of the three ways in.
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(way == 0 ? "CreateFile" : way == 1 ? "CreateFileIndir" : "CreateStub");
      const auto open = [&](bool isNew) -> bool {
        if (way == 0) {
          veskfsFileHandle* f = veskfsCreateFile((isNew ? fresh : existing).c_str(), c.mode);
          veskfsCloseFile(f);
          return f != nullptr;
        }
        if (way == 1) {
          veskfsFileHandle* f = veskfsCreateFileIndir(dir_, isNew ? "new/g.bin" : "f.bin", c.mode);
          veskfsCloseFile(f);
          return f != nullptr;
        }
        StreamStub* s = veskFSCreateStub(isNew ? "new/g.bin" : "f.bin", c.mode);
        veskFSDeleteStub(s);
        return s != nullptr;
      };
      EXPECT_EQ(open(false), c.opensExisting);
      EXPECT_EQ(temp_.ReadFile("work/d/f.bin"), c.existingAfter);
      temp_.WriteFile("work/d/f.bin", kContent);

      EXPECT_EQ(open(true), c.opensNew);
      EXPECT_EQ(temp_.IsDir("work/d/new"), c.makesDirectory);
      EXPECT_EQ(temp_.Exists("work/d/new/g.bin"), c.opensNew);
      std::error_code ignored;
      fs::remove_all(U8(temp_ / "work/d/new"), ignored);
    }
  }
  veskFSUnmountPath("app:");
}

// ---- Counts and positions ------------------------------------------------

// Counts of 0 and 0xFFFFFFFF. The API cannot protect a caller that claims a
// buffer larger than it has: 0xFFFFFFFF is given with a 16-byte buffer only to
// read a file shorter than the buffer, which fills 10 bytes of it and stops.
TEST_F(BadInput, Counts) {
  veskfsFileHandle* file = veskfsCreateFileIndir(dir_, "f.bin", 3);
  ASSERT_NE(file, nullptr);
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(veskfsRead(file, buffer, 0), 0u);
  EXPECT_EQ(veskfsTell(file), 0);
  const uint32_t got = veskfsRead(file, buffer, 0xFFFFFFFFu);
  if (got != 10u) {
    // The count goes to the OS as given, and the OS may refuse a buffer of that
    // size outright, before reading anything: Windows does, and Linux does when
    // the claimed range would run past the end of the address space.
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(std::string(buffer, 10), "##########");
  } else {
    EXPECT_EQ(std::string(buffer, 10), kContent);
    EXPECT_TRUE(veskfsError(file));
  }
  EXPECT_EQ(std::string(buffer + 10, 6), "######") << "written past the end of the file's bytes";
  EXPECT_EQ(veskfsRead(file, nullptr, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(veskfsRead(file, nullptr, 5), 0u);

  ASSERT_EQ(veskfsSeek(file, 0, 0), 0);
  EXPECT_EQ(veskfsWrite(file, buffer, 0), 0u);
  EXPECT_EQ(veskfsWrite(file, nullptr, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(veskfsTell(file), 0);
  veskfsCloseFile(file);

  // The same through a stub's callbacks.
  veskFSMountPath("app:", (temp_ / "work/d").c_str());
  StreamStub* stub = veskFSCreateStub("f.bin", 0);
  veskFSUnmountPath("app:");
  ASSERT_NE(stub, nullptr);
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(stub->read(stub->file, buffer, 0), 0u);
  EXPECT_EQ(stub->read(stub->file, buffer, 0xFFFFFFFFu), got) << "not as the handle read";
  EXPECT_EQ(std::string(buffer + 10, 6), "######");
  EXPECT_EQ(stub->error(stub->file) != 0, got == 10u);
  EXPECT_EQ(stub->read(stub->file, nullptr, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(stub->write(stub->file, buffer, 0), 0u);
  EXPECT_EQ(stub->write(stub->file, "x", 1), 0u) << "a mode-0 stub wrote";
  veskFSDeleteStub(stub);
}

// Seeks that cannot be made fail and leave the position where it was; one far
// past the end is allowed (a read there meets the end at once).
TEST_F(BadInput, SeekArguments) {
  veskfsFileHandle* file = veskfsCreateFileIndir(dir_, "f.bin", 0);
  ASSERT_NE(file, nullptr);
  const struct {
    int32_t offset;
    int32_t origin;
    bool succeeds;
  } cases[] = {
      {-1, 0, false},        {INT32_MIN, 0, false}, {-11, 2, false},      {-5, 1, false},
      {INT32_MIN, 1, false}, {0, 3, false},         {0, -1, false},       {0, INT32_MAX, false},
      {0, INT32_MIN, false}, {5, 7, false},         {INT32_MAX, 0, true}, {INT32_MAX - 10, 2, true},
      {-10, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
    ASSERT_EQ(veskfsSeek(file, 3, 0), 0);
    const int32_t result = veskfsSeek(file, c.offset, c.origin);
    EXPECT_EQ(result == 0, c.succeeds) << result;
    if (!c.succeeds) {
      EXPECT_EQ(veskfsTell(file), 3) << "a failed seek moved the position";
    }
  }
  ASSERT_EQ(veskfsSeek(file, INT32_MAX, 0), 0);
  EXPECT_EQ(veskfsTell(file), INT32_MAX);
  char byte;
  EXPECT_EQ(veskfsRead(file, &byte, 1), 0u);
  EXPECT_TRUE(veskfsError(file));
  veskfsCloseFile(file);
}

// ---- Null handles and close orders ---------------------------------------

TEST(BadHandles, NullHandleToEveryFunction) {
  veskfsBool exists = 7;
  char sentinel = 0;
  char* name = &sentinel;
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(veskfsIsFileExist(nullptr, "x", &exists), 0);
  EXPECT_EQ(veskfsIsDirectoryExist(nullptr, "x", &exists), 0);
  EXPECT_EQ(exists, 7);
  EXPECT_EQ(veskfsDeleteDirectory(nullptr, "x"), 0);
  EXPECT_EQ(veskfsDeleteFile(nullptr, "x"), 0);
  EXPECT_EQ(veskfsRenameFile(nullptr, "x", "y"), 0);
  EXPECT_EQ(veskfsCopyFile(nullptr, "x", "y", 0), 0);
  EXPECT_EQ(veskfsMoveFile(nullptr, "x", "y", 0), 0);
  EXPECT_EQ(veskfsBeginTrans(nullptr), 0);
  EXPECT_EQ(veskfsCommitTrans(nullptr), 0);
  EXPECT_EQ(veskfsCreateFileIndir(nullptr, "x", 0), nullptr);
  EXPECT_EQ(veskfsCreateEnumIndir(nullptr, ""), nullptr);
  EXPECT_EQ(veskfsRead(nullptr, buffer, 4), 0u);
  EXPECT_EQ(veskfsWrite(nullptr, buffer, 4), 0u);
  EXPECT_EQ(veskfsTell(nullptr), 0);
  EXPECT_EQ(veskfsSeek(nullptr, 0, 0), -1);
  EXPECT_EQ(veskfsError(nullptr), 0);
  EXPECT_EQ(veskfsResize(nullptr, 0), 0);
  EXPECT_EQ(veskfsMoveNext(nullptr), 0);
  EXPECT_EQ(veskfsGetName(nullptr, &name), 0);
  EXPECT_EQ(veskfsGetFullName(nullptr, &name), 0);
  EXPECT_EQ(name, &sentinel) << "the out pointer was written";
  EXPECT_EQ(veskfsIsDirectory(nullptr), 0);
  EXPECT_EQ(std::string(buffer, 4), "####");
  veskfsReset(nullptr);
  veskfsCloseEnum(nullptr);
  veskfsCloseFile(nullptr);
  veskfsCloseDir(nullptr);
  veskfsFreeName(nullptr);
  veskFSDeleteStub(nullptr);
  veskFSInitFileSystem();
}

// Names asked for with no place to put them, or outside an entry.
TEST_F(BadInput, NameOutPointers) {
  veskfsEnumHandle* e = veskfsCreateEnumIndir(dir_, "");
  ASSERT_NE(e, nullptr);
  char* name = nullptr;
  EXPECT_EQ(veskfsGetName(e, &name), 0) << "before the first entry";
  ASSERT_TRUE(veskfsMoveNext(e));
  EXPECT_EQ(veskfsGetName(e, nullptr), 0);
  EXPECT_EQ(veskfsGetFullName(e, nullptr), 0);
  EXPECT_FALSE(veskfsMoveNext(e));
  EXPECT_EQ(veskfsGetFullName(e, &name), 0) << "after the last entry";
  EXPECT_EQ(name, nullptr);
  veskfsCloseEnum(e);
}

// A file or enumeration handle outlives the directory handle it was opened in,
// whichever is closed first; the close routine takes either kind under either
// name. The sanitizer build sees any use after release.
TEST_F(BadInput, CloseOrders) {
  enum Order { kDirFirst, kHandleFirst };
  for (const Order order : {kDirFirst, kHandleFirst}) {
    SCOPED_TRACE(order == kDirFirst ? "directory first" : "handle first");
    veskfsDirHandle* dir = veskfsOpenDir((temp_ / "work/d").c_str());
    ASSERT_NE(dir, nullptr);
    veskfsFileHandle* file = veskfsCreateFileIndir(dir, "f.bin", 0);
    veskfsEnumHandle* e = veskfsCreateEnumIndir(dir, "");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(e, nullptr);
    if (order == kDirFirst) veskfsCloseDir(dir);
    char buffer[16] = {};
    EXPECT_EQ(veskfsRead(file, buffer, sizeof buffer), 10u);
    ASSERT_TRUE(veskfsMoveNext(e));
    char* name = nullptr;
    ASSERT_TRUE(veskfsGetFullName(e, &name));
    EXPECT_STREQ(name, "f.bin");
    veskfsFreeName(name);
    veskfsCloseEnum(file);  // the other name of the same routine
    veskfsCloseFile(e);
    if (order == kHandleFirst) {
      veskfsBool exists = 0;
      EXPECT_TRUE(veskfsIsFileExist(dir, "f.bin", &exists));
      EXPECT_TRUE(exists);
      veskfsCloseDir(dir);
    }
  }

  // Handles that own their directory, and a stub whose mount is gone, closed
  // in both orders against each other.
  veskfsFileHandle* file = veskfsCreateFile((temp_ / "work/d/f.bin").c_str(), 0);
  veskfsEnumHandle* e = veskfsCreateEnum((temp_ / "work/d/").c_str());
  veskFSMountPath("app:", (temp_ / "work/d").c_str());
  StreamStub* stub = veskFSCreateStub("f.bin", 0);
  veskFSUnmountPath("app:");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(stub, nullptr);
  veskfsCloseEnum(e);
  char buffer[16] = {};
  EXPECT_EQ(stub->read(stub->file, buffer, sizeof buffer), 10u);
  veskfsCloseFile(file);
  EXPECT_EQ(stub->seek(stub->file, 0, 0), 0);
  veskFSDeleteStub(stub);
}

}  // namespace
}  // namespace veskfs::test
