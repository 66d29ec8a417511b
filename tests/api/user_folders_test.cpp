// veskFSGetPrefDir, veskFSGetBaseDir and veskfsGetVersion: the user's folder
// from an environment the test sets (XDG_DATA_HOME and HOME, or APPDATA), the
// program's folder, and the version of the library linked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// A folder fetched as a host does: the length first, then the text with room
// for its terminator. Empty when the call fails.
template <typename Call>
std::string Fetched(Call call) {
  const uint32_t length = call(nullptr, 0);
  if (length == 0) return std::string();
  // The '#' filler gives the terminator check its force: a call that wrote only the characters
  // would leave '#' at text[length].
  std::string text(length + 1, '#');
  EXPECT_EQ(call(&text[0], length + 1), length);
  EXPECT_EQ(text[length], '\0');
  // Drops the terminator, so the result compares equal to a plain string of the path.
  text.resize(length);
  return text;
}

std::string FetchPrefDir(const char* org, const char* app) {
  return Fetched(
      [&](char* dest, uint32_t length) { return veskFSGetPrefDir(org, app, dest, length); });
}

// Each test starts with an empty temporary folder: the environment names a data folder inside it
// that does not exist until a call makes it. Members are destroyed in reverse order, so the
// environment objects go before the folder they name.
class PrefDir : public ::testing::Test {
 protected:
  TempDir temp_;  // first: the environment below names it
#ifdef _WIN32
  // Windows: %APPDATA% alone says where.
  ScopedEnvironment data_{"APPDATA", temp_.path() + "/roaming"};
  const std::string base_ = temp_.path() + "/roaming/";
#else
  ScopedEnvironment data_{"XDG_DATA_HOME", temp_.path() + "/data"};
  // Differs from the data folder, so a result under base_ shows that XDG_DATA_HOME wins over HOME.
  ScopedEnvironment home_{"HOME", temp_.path() + "/home"};
  const std::string base_ = temp_.path() + "/data/";
#endif
};

TEST_F(PrefDir, IsMadeInTheUsersDataFolder) {
  EXPECT_EQ(FetchPrefDir("Studio", "Game"), base_ + "Studio/Game/");
  EXPECT_TRUE(std::filesystem::is_directory(U8(base_ + "Studio/Game")));
  // Asked again, the folder that is there.
  EXPECT_EQ(FetchPrefDir("Studio", "Game"), base_ + "Studio/Game/");
  // The accented letter takes two bytes in UTF-8, so a length counted in characters would come out
  // one short.
  EXPECT_EQ(FetchPrefDir("Studio", u8"\u00c4rger"), base_ + u8"Studio/\u00c4rger/");
}

#ifndef _WIN32
TEST_F(PrefDir, WithoutXdgDataHomeGoesUnderHome) {
  for (const std::optional<std::string>& unusable :
       {std::optional<std::string>(), std::optional<std::string>("relative/path")}) {
    // Hides the fixture's value for one pass only; it is destroyed before the next pass sets its
    // own.
    const ScopedEnvironment data("XDG_DATA_HOME", unusable);
    EXPECT_EQ(FetchPrefDir("Studio", "Game"), temp_.path() + "/home/.local/share/Studio/Game/");
  }
}
#endif

TEST_F(PrefDir, NamesThatWouldLeadElsewhereAreRefusedAndMakeNothing) {
  struct Names {
    const char* org;
    const char* app;
  };
  const Names refused[] = {{nullptr, "Game"}, {"Studio", nullptr}, {"", "Game"},
                           {"Studio", ""},    {"..", "Game"},      {"Studio", "."},
                           {"a/b", "Game"},   {"Studio", "a\\b"},  {"Studio", "../Game"},
                           {"C:", "Game"},    {"Studio", "..."}};
  for (const Names& names : refused) {
    // Building a std::string from a null pointer is undefined, so null names are replaced for the
    // trace.
    SCOPED_TRACE(std::string(names.org ? names.org : "(null)") + " " +
                 (names.app ? names.app : "(null)"));
    veskfsClearError();
    char dest[64];
    EXPECT_EQ(veskFSGetPrefDir(names.org, names.app, dest, sizeof dest), 0u);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  }
  veskfsClearError();
  // Null with a nonzero length is an error, unlike the null and 0 that Fetched passes to ask for
  // the length.
  EXPECT_EQ(veskFSGetPrefDir("Studio", "Game", nullptr, 8), 0u) << "no room to write";
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  EXPECT_EQ(temp_.Listing(), "") << "a refused call made a folder";
}

TEST_F(PrefDir, AFileInTheWayIsTheReason) {
  // Cuts the temporary path and its slash off base_, since WriteFile takes a relative name:
  // "/tmp/x/data/" becomes "data/", and the file is "data/Studio".
  temp_.WriteFile(base_.substr(temp_.path().size() + 1) + "Studio", "a file");
  veskfsClearError();
  // Even a call that only asks for the length reports the obstacle.
  EXPECT_EQ(veskFSGetPrefDir("Studio", "Game", nullptr, 0), 0u);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_A_DIRECTORY);
}

TEST_F(PrefDir, ShortRoomIsFilledAsStrncpyFillsIt) {
  const std::string full = base_ + "Studio/Game/";
  std::string dest(5, '#');
  // The result is the full length, not the 5 bytes copied, so a caller can tell that the text was
  // cut.
  EXPECT_EQ(veskFSGetPrefDir("Studio", "Game", &dest[0], 5), full.size());
  EXPECT_EQ(dest, full.substr(0, 5)) << "not terminated";
}

// The program's own file, as this test finds it.
std::string ThisProgram() {
#ifdef _WIN32
  wchar_t name[MAX_PATH];
  const DWORD units = ::GetModuleFileNameW(nullptr, name, MAX_PATH);
  return std::filesystem::path(std::wstring(name, units)).generic_u8string();
#else
  return std::filesystem::read_symlink("/proc/self/exe").generic_u8string();
#endif
}

TEST(BaseDir, IsTheFolderOfTheProgram) {
  const std::string folder =
      Fetched([](char* dest, uint32_t length) { return veskFSGetBaseDir(dest, length); });
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  const std::string program = ThisProgram();
  // The + 1 keeps the slash: "/a/b/prog" gives "/a/b/", the form the folder comes in.
  EXPECT_EQ(program.substr(0, program.rfind('/') + 1), folder);
  // The library's own directory handle finds the program there.
  veskfsDirHandle* dir = veskfsOpenDir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  veskfsBool exists = 0;
  // As the folder ends in a slash, what follows it is the bare file name.
  EXPECT_EQ(veskfsIsFileExist(dir, program.substr(folder.size()).c_str(), &exists), 1);
  EXPECT_EQ(exists, 1);
  veskfsCloseDir(dir);
  veskfsClearError();
  EXPECT_EQ(veskFSGetBaseDir(nullptr, 4), 0u);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
}

TEST(Version, IsTheHeadersAndReadsAsItsText) {
  const uint32_t version = veskfsGetVersion();
  // Version 1.2.3 would pack to 0x010203, or 66051; minor and patch must each stay below 256, or
  // they spill into the field above.
  EXPECT_EQ(version, (uint32_t{VESKFS_VERSION_MAJOR} << 16) |
                         (uint32_t{VESKFS_VERSION_MINOR} << 8) | VESKFS_VERSION_PATCH);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u", version >> 16, (version >> 8) & 0xff,
                version & 0xff);
  EXPECT_STREQ(text, VESKFS_VERSION_STRING);
}

}  // namespace
}  // namespace veskfs::test
