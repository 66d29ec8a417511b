// Names outside ASCII through every kind of handle: created, opened, tested and
// walked, with the names on disk and the names handed out both exact UTF-8.
// On Windows the directory search is where this breaks first: an 8-bit search
// reads the bytes in the ANSI code page and gives back '?' or other letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "api/api_helpers.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// Latin with diacritics (two bytes each), Japanese (three), an emoji (four
// bytes; two UTF-16 units).
const std::string kDir = u8"\u00DCbung";                         // Übung
const std::string kFile = u8"\u30C7\u30FC\u30BF.txt";            // データ.txt
const std::string kPairFile = u8"\U0001F600 \u00E9t\u00E9.bin";  // 😀 été.bin
const std::string kSubDir = u8"\u65E5\u672C";                    // 日本

struct EnumCloser {
  void operator()(veskfsEnumHandle* walk) const { veskfsCloseEnum(walk); }
};
using EnumPtr = std::unique_ptr<veskfsEnumHandle, EnumCloser>;

// Full names of a walk, sorted: the order of entries is the OS's.
std::vector<std::string> FullNames(veskfsEnumHandle* walk) {
  std::vector<std::string> names;
  if (walk == nullptr) {
    ADD_FAILURE() << "no enumeration";
    return names;
  }
  while (veskfsMoveNext(walk)) {
    char* name = nullptr;
    if (!veskfsGetFullName(walk, &name)) {
      ADD_FAILURE() << "no full name for a current entry";
      break;
    }
    names.emplace_back(name);
    veskfsFreeName(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class NonAsciiNames : public ::testing::Test {
 protected:
  TempDir temp_;
};

TEST_F(NonAsciiNames, CreatedOpenedTestedAndWalked) {
  // Made through the library: mode 1 makes the missing directories too.
  {
    FilePtr file(veskfsCreateFile((temp_.path() + ":" + kDir + "/" + kFile).c_str(), 1));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(veskfsWrite(file.get(), "data", 4), 4u);
  }
  {
    FilePtr file(veskfsCreateFile((temp_.path() + ":" + kDir + "\\" + kPairFile).c_str(), 1));
    ASSERT_NE(file, nullptr);
  }
  temp_.MakeDir(kDir + "/" + kSubDir);
  // What is on disk carries exactly these names.
  std::vector<std::string> onDisk = {kDir + "/", kDir + "/" + kFile, kDir + "/" + kPairFile,
                                     kDir + "/" + kSubDir + "/"};
  std::sort(onDisk.begin(), onDisk.end());
  std::string listing;
  for (const std::string& name : onDisk) listing += name + "\n";
  EXPECT_EQ(temp_.Listing(), listing);
  EXPECT_EQ(temp_.ReadFile(kDir + "/" + kFile), "data");

  // A directory handle on the non-ASCII directory; existence and opening in it.
  DirPtr dir = OpenDir(temp_ / kDir);
  ASSERT_NE(dir, nullptr);
  veskfsBool exists = 0;
  EXPECT_TRUE(veskfsIsFileExist(dir.get(), kFile.c_str(), &exists));
  EXPECT_EQ(exists, 1);
  EXPECT_TRUE(veskfsIsFileExist(dir.get(), kPairFile.c_str(), &exists));
  EXPECT_EQ(exists, 1);
  EXPECT_TRUE(veskfsIsDirectoryExist(dir.get(), kSubDir.c_str(), &exists));
  EXPECT_EQ(exists, 1);
  EXPECT_TRUE(veskfsIsFileExist(dir.get(), kSubDir.c_str(), &exists));
  EXPECT_EQ(exists, 0);
  {
    FilePtr file(veskfsCreateFileIndir(dir.get(), kFile.c_str(), 0));
    ASSERT_NE(file, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(veskfsRead(file.get(), buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "data");
  }

  // Walked by full path, inside a handle, and by a non-ASCII name prefix.
  std::vector<std::string> inDir = {kPairFile, kFile, kSubDir + "/"};
  std::sort(inDir.begin(), inDir.end());
  EXPECT_EQ(FullNames(EnumPtr(veskfsCreateEnum((temp_ / kDir + "/").c_str())).get()), inDir);

  DirPtr top = OpenDir(temp_.path());
  ASSERT_NE(top, nullptr);
  std::vector<std::string> withPath;
  for (const std::string& name : inDir) withPath.push_back(kDir + "/" + name);
  EXPECT_EQ(FullNames(EnumPtr(veskfsCreateEnumIndir(top.get(), (kDir + "/").c_str())).get()),
            withPath);

  // Without its '/', the directory's name is the start of the names wanted in
  // its parent; a name that only looks alike ('U' for 'Ü') is not one of them.
  temp_.WriteFile(kDir + u8"\u00E4.txt", "");
  temp_.WriteFile("Ubung.txt", "");
  std::vector<std::string> prefixed = {kDir + kDir + "/", kDir + kDir + u8"\u00E4.txt"};
  std::sort(prefixed.begin(), prefixed.end());
  EXPECT_EQ(FullNames(EnumPtr(veskfsCreateEnumIndir(top.get(), kDir.c_str())).get()), prefixed);
}

TEST_F(NonAsciiNames, BareNamesAreTheNamesOnDisk) {
  temp_.WriteFile(kFile, "x");
  temp_.MakeDir(kDir);
  EnumPtr walk(veskfsCreateEnum((temp_.path() + "/").c_str()));
  ASSERT_NE(walk, nullptr);
  std::vector<std::string> names;
  while (veskfsMoveNext(walk.get())) {
    char* name = nullptr;
    ASSERT_TRUE(veskfsGetName(walk.get(), &name));
    names.emplace_back(name);
    veskfsFreeName(name);
    EXPECT_EQ(veskfsIsDirectory(walk.get()) != 0, names.back() == kDir) << names.back();
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {kFile, kDir};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// Two names that differ only in bytes that are not UTF-8 ("caf\xE9.txt" and
// "caf\xE8.txt", as Latin-1 would write them) never name one file. On POSIX
// names are bytes: each opens its own file. On Windows neither can be named:
// the open fails and makes nothing.
TEST_F(NonAsciiNames, NamesThatAreNotUtf8NeverShareAFile) {
  DirPtr dir = OpenDir(temp_.path());
  ASSERT_NE(dir, nullptr);
  const std::string names[] = {"caf\xE9.txt", "caf\xE8.txt"};
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "CreateFileIndir" : "CreateFile");
    for (const std::string& name : names) {
      FilePtr file(way == 0 ? veskfsCreateFileIndir(dir.get(), name.c_str(), 1)
                            : veskfsCreateFile((temp_.path() + ":" + name).c_str(), 1));
#ifdef _WIN32
      EXPECT_EQ(file, nullptr) << name;
#else
      ASSERT_NE(file, nullptr) << name;
      EXPECT_EQ(veskfsWrite(file.get(), name.data(), 5), 5u);
#endif
    }
#ifdef _WIN32
    EXPECT_EQ(temp_.Listing(), "");
#else
    for (const std::string& name : names) {
      EXPECT_EQ(temp_.ReadFile(name), name.substr(0, 5)) << "one write overwrote the other";
      std::filesystem::remove(U8(temp_ / name));
    }
#endif
  }
}

#ifdef _WIN32
// Makes a file whose UTF-16 name is given as units; false when the file system
// refuses the name.
bool MakeFileNamed(const TempDir& dir, const std::u16string& name) {
  std::u16string path;
  for (const char c : dir.path() + "/") path.push_back(static_cast<char16_t>(c));
  path += name;
  std::FILE* file = ::_wfopen(reinterpret_cast<const wchar_t*>(path.c_str()), L"wb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}
#endif

// A Windows name need not be valid UTF-16: it may hold a lone surrogate, which
// no UTF-8 text names. Such entries are passed over by a walk, never handed out
// as U+FFFD: two of them would then come back as one name, and opening that
// name would reach neither.
TEST_F(NonAsciiNames, NamesThatAreNotUtf16AreNotListed) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX names are bytes and always convert; see the conversion tests";
#else
  ASSERT_TRUE(temp_.path().find_first_not_of(
                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:/\\-_.") ==
              std::string::npos)
      << "the helper copies the temporary path unit by unit";
  if (!MakeFileNamed(temp_, u"a\xD800.txt") || !MakeFileNamed(temp_, u"a\xDC01.txt"))
    GTEST_SKIP() << "this file system does not hold names with lone surrogates";
  temp_.WriteFile("b.txt", "");
  EXPECT_EQ(FullNames(EnumPtr(veskfsCreateEnum((temp_.path() + "/").c_str())).get()),
            std::vector<std::string>{"b.txt"});
  DirPtr dir = OpenDir(temp_.path());
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(FullNames(EnumPtr(veskfsCreateEnumIndir(dir.get(), "a")).get()),
            std::vector<std::string>{});
  // The stand-in the lenient conversion would have handed out names nothing.
  EXPECT_EQ(FilePtr(veskfsCreateFileIndir(dir.get(), u8"a\uFFFD.txt", 0)), nullptr);
#endif
}

}  // namespace
}  // namespace veskfs::test
