// veskFSCreateDirectory and read-only roots: a path is refused by what the OS
// resolves it to, however it is spelt, and a path beside a root is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "api/api_helpers.h"
#include "mount/mount_fixture.h"
#include "os/os.h"
#include "support/replaced_call.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;
constexpr uint32_t kReadOnly = VESKFS_MOUNT_READ_ONLY;

// A spelling of a directory inside a read-only root, and where in the temporary
// directory that directory really is.
struct Spelling {
  std::string label;
  std::string path;   // as the host writes it
  std::string lands;  // relative to the temporary directory
};

#ifdef _WIN32
std::string Utf8(const std::wstring& wide) {
  return fs::path(wide).u8string();
}

// The 8.3 name of a long one; empty where the volume keeps none.
std::string ShortName(const std::string& path) {
  const std::wstring wide = U8(path).wstring();
  std::wstring shortened(MAX_PATH, L'\0');
  const DWORD units = ::GetShortPathNameW(wide.c_str(), &shortened[0], MAX_PATH);
  if (units == 0 || units >= MAX_PATH) return std::string();
  shortened.resize(units);
  const std::string text = Utf8(shortened);
  return text == Backslashed(path) ? std::string() : text;
}

// Under Wine, the Unix path of a Windows one, reached through drive Z: (which
// Wine maps to '/'): the same directory through another drive mapping. Empty
// on Windows itself.
std::string ThroughDriveZ(const std::string& path) {
  using UnixName = char*(CDECL*)(const WCHAR*);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  // Through a function type without arguments, which converts to any other.
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
  if (unixName == nullptr) return std::string();
  char* name = unixName(U8(path).wstring().c_str());
  if (name == nullptr) return std::string();
  std::string text = std::string("Z:") + name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return Backslashed(text);
}
#endif

class ReadOnlyRoot : public MountTest {
 protected:
  // The host's spellings of a directory inside "ro" (or "Ärger", "long named
  // root"), each a new name, all of them read-only roots mounted here.
  std::vector<Spelling> Spellings() {
    temp_.MakeDir("ro/sub");
    temp_.MakeDir("other");
    std::vector<Spelling> cases = {
        {"doubled slash", temp_.path() + "//ro/n1", "ro/n1"},
        {"dot", temp_ / "./ro/n2", "ro/n2"},
        {"dot dot", temp_ / "other/../ro/n3", "ro/n3"},
        {"backslashes", Backslashed(temp_ / "ro/n4"), "ro/n4"},
        {"relative", "ro/n5", "ro/n5"},
        {"relative with dots", "./other/../ro/sub/n6", "ro/sub/n6"},
        {"relative from below",
         "other/../../" + fs::path(U8(temp_.path())).filename().u8string() + "/ro/n7", "ro/n7"},
        {"mounted relative, named absolutely", temp_ / "rel/n8", "rel/n8"},
    };
#ifndef _WIN32
    // Links are made natively. (Windows makes them only with privileges, and
    // Wine's Windows side cannot make one: there they are not shown.)
    fs::create_directory_symlink(U8(temp_ / "ro"), U8(temp_ / "alias"));
    fs::create_directory_symlink(U8(temp_ / "ro/sub"), U8(temp_ / "deep"));
    cases.push_back({"link to the root", temp_ / "alias/n9", "ro/n9"});
    cases.push_back({"link into the root", temp_ / "deep/n10", "ro/sub/n10"});
    cases.push_back({"link, relative", "alias/sub/n11", "ro/sub/n11"});
#else
    temp_.MakeDir(u8"\u00C4rger");
    temp_.MakeDir("long named root");
    const std::string ro = Backslashed(temp_ / "ro");
    cases.push_back({"trailing dot", temp_ / "ro./n12", "ro/n12"});
    cases.push_back({"\\\\?\\ prefix", "\\\\?\\" + ro + "\\n13", "ro/n13"});
    cases.push_back({"\\\\.\\ prefix", "\\\\.\\" + ro + "\\n14", "ro/n14"});
    cases.push_back({"upper case", temp_ / "RO/n15", "ro/n15"});
    cases.push_back({"non-ASCII case", temp_ / u8"\u00E4rger/n16", u8"\u00C4rger/n16"});
    const std::string shortName = ShortName(temp_ / "long named root");
    if (!shortName.empty())
      cases.push_back({"8.3 name", shortName + "\\n17", "long named root/n17"});
    else
      std::printf("this volume keeps no 8.3 names: that spelling is not shown\n");
    const std::string driveZ = ThroughDriveZ(temp_ / "ro");
    if (!driveZ.empty())
      cases.push_back({"another drive mapping", driveZ + "\\n18", "ro/n18"});
    else
      std::printf("not under Wine: no second drive mapping is made, that spelling is not shown\n");
#endif
    return cases;
  }

  void MountReadOnlyRoots() {
    ASSERT_TRUE(MountWith("ro:", temp_ / "ro", kReadOnly));
    {
      const CurrentDirectory here(temp_.path());
      temp_.MakeDir("rel");
      ASSERT_TRUE(MountWith("rel:", "rel", kReadOnly));
    }
#ifdef _WIN32
    ASSERT_TRUE(MountWith("umlaut:", temp_ / u8"\u00C4rger", kReadOnly));
    ASSERT_TRUE(MountWith("long:", temp_ / "long named root", kReadOnly));
#endif
  }
};

// Every spelling is refused while its root is mounted read-only, and each one
// reaches the root: once the roots are unmounted, the same call makes the
// directory inside it.
TEST_F(ReadOnlyRoot, EverySpellingOfAPathInsideIsRefused) {
  const std::vector<Spelling> cases = Spellings();
  MountReadOnlyRoots();
  const CurrentDirectory here(temp_.path());
  const std::string before = temp_.Listing();
  for (const Spelling& c : cases) {
    SCOPED_TRACE(c.label + ": " + c.path);
    veskfsClearError();
    EXPECT_EQ(veskFSCreateDirectory(c.path.c_str()), 0);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  }
  EXPECT_EQ(temp_.Listing(), before);
  for (const char* name : {"ro:", "rel:", "umlaut:", "long:"}) veskFSUnmountPath(name);
  for (const Spelling& c : cases) {
    SCOPED_TRACE(c.label + ": " + c.path);
    EXPECT_EQ(veskFSCreateDirectory(c.path.c_str()), 1);
    EXPECT_TRUE(temp_.IsDir(c.lands));
  }
}

long gWalks = 0;
ErrorCode FailingWalk(const platform::PathUnit*, platform::IdentityVisitor, void*) {
  ++gWalks;
  return ErrorCode::kIo;
}
ErrorCode FailingIdentity(const platform::PathUnit*, platform::EntryIdentity*) {
  return ErrorCode::kPermissionDenied;
}

// Where the OS cannot tell what a path is, it is not made; while no read-only
// root is mounted the OS is not asked at all. A read-only root whose identity
// cannot be learnt is not mounted; a writable one needs none.
TEST_F(ReadOnlyRoot, TheOsAnswersAreFaultable) {
  temp_.MakeDir("ro");
  {
    const ReplacedCall walk(&platform::Syscalls::walkUpIdentities, FailingWalk);
    gWalks = 0;
    EXPECT_EQ(veskFSCreateDirectory((temp_ / "free").c_str()), 1);
    EXPECT_EQ(gWalks, 0) << "nothing read-only is mounted";
    ASSERT_TRUE(MountWith("ro:", temp_ / "ro", kReadOnly));
    veskfsClearError();
    EXPECT_EQ(veskFSCreateDirectory((temp_ / "elsewhere").c_str()), 0);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_IO);
    EXPECT_EQ(gWalks, 1);
    veskFSUnmountPath("ro:");
  }
  const ReplacedCall identity(&platform::Syscalls::entryIdentity, FailingIdentity);
  veskfsClearError();
  EXPECT_FALSE(MountWith("ro2:", temp_ / "ro", kReadOnly));
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
  EXPECT_TRUE(GetMountTable().empty());
  EXPECT_TRUE(MountWith("rw:", temp_ / "ro", 0));
  EXPECT_EQ(temp_.Listing(), "free/\nro/\n");
}

}  // namespace
}  // namespace veskfs::test
