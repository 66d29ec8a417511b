// The library as a host uses it: loaded at run time (LoadLibrary on Windows,
// dlopen elsewhere), every function found by its plain name and called through
// a pointer of the type the header declares. The program links no copy of the
// library, so only its exports can be reached.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_environment.h"
#include "support/shared_library.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

#ifndef VESKFS_LIBRARY_PATH
#error "VESKFS_LIBRARY_PATH must name the shared library"
#endif

namespace veskfs::test {
namespace {

// The library as the host finds it: by name on Windows, as a host finds a DLL
// installed beside it; by its path elsewhere.
class Library : public SharedLibrary {
 public:
#ifdef _WIN32
  Library() : SharedLibrary("veskfs.dll") {}
#else
  Library() : SharedLibrary(VESKFS_LIBRARY_PATH) {}
#endif

  // The function of that name as the header types it; a test failure (and
  // null) when it is not exported.
  template <typename Function>
  Function Get(const char* name) const {
    void* address = Address(name);
    if (address == nullptr) ADD_FAILURE() << name << " is not exported";
    return reinterpret_cast<Function>(address);
  }
};

#define VESKFS_GET(library, function) (library).Get<decltype(&function)>(#function)

class HostLoad : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib_.loaded()) << "cannot load the library"; }

  Library lib_;
  TempDir temp_;
};

TEST_F(HostLoad, CloseNamesAreOneEntryPoint) {
  void* closeFile = lib_.Address("veskfsCloseFile");
  ASSERT_NE(closeFile, nullptr);
  EXPECT_EQ(lib_.Address("veskfsCloseEnum"), closeFile);
  // Decorated forms are not what a host asks for; they must not be there.
  EXPECT_EQ(lib_.Address("_veskfsCloseFile"), nullptr);
  EXPECT_EQ(lib_.Address("veskfsCloseFile@4"), nullptr);
}

TEST_F(HostLoad, DirectoryFileAndEnumerationHandles) {
  const auto openDir = VESKFS_GET(lib_, veskfsOpenDir);
  const auto closeDir = VESKFS_GET(lib_, veskfsCloseDir);
  const auto isFileExist = VESKFS_GET(lib_, veskfsIsFileExist);
  const auto isDirectoryExist = VESKFS_GET(lib_, veskfsIsDirectoryExist);
  const auto createFileIndir = VESKFS_GET(lib_, veskfsCreateFileIndir);
  const auto createFile = VESKFS_GET(lib_, veskfsCreateFile);
  const auto closeFile = VESKFS_GET(lib_, veskfsCloseFile);
  const auto write = VESKFS_GET(lib_, veskfsWrite);
  const auto read = VESKFS_GET(lib_, veskfsRead);
  const auto seek = VESKFS_GET(lib_, veskfsSeek);
  const auto tell = VESKFS_GET(lib_, veskfsTell);
  const auto error = VESKFS_GET(lib_, veskfsError);
  const auto createEnumIndir = VESKFS_GET(lib_, veskfsCreateEnumIndir);
  const auto moveNext = VESKFS_GET(lib_, veskfsMoveNext);
  const auto getFullName = VESKFS_GET(lib_, veskfsGetFullName);
  const auto freeName = VESKFS_GET(lib_, veskfsFreeName);
  const auto closeEnum = VESKFS_GET(lib_, veskfsCloseEnum);
  ASSERT_FALSE(HasFailure());

  veskfsDirHandle* dir = openDir(temp_.path().c_str());
  ASSERT_NE(dir, nullptr);

  veskfsFileHandle* out = createFileIndir(dir, "sub\\new.txt", 1);  // makes sub/
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(write(out, "0123456789", 10), 10u);
  EXPECT_EQ(tell(out), 10);
  closeFile(out);

  veskfsBool exists = 0;
  EXPECT_EQ(isFileExist(dir, "sub/new.txt", &exists), 1);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(isDirectoryExist(dir, "sub", &exists), 1);
  EXPECT_EQ(exists, 1);

  veskfsFileHandle* in = createFile((temp_ / "sub/new.txt").c_str(), 0);
  ASSERT_NE(in, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(seek(in, 4, 0), 0);
  EXPECT_EQ(read(in, buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(error(in), 1);
  closeFile(in);

  veskfsEnumHandle* walk = createEnumIndir(dir, "sub/");
  ASSERT_NE(walk, nullptr);
  std::vector<std::string> names;
  while (moveNext(walk)) {
    char* name = nullptr;
    ASSERT_EQ(getFullName(walk, &name), 1);
    names.emplace_back(name);
    freeName(name);
  }
  closeEnum(walk);
  EXPECT_EQ(names, std::vector<std::string>{"sub/new.txt"});

  closeDir(dir);
}

TEST_F(HostLoad, MountAndStreamStub) {
  const auto mount = VESKFS_GET(lib_, veskFSMountPath);
  const auto unmount = VESKFS_GET(lib_, veskFSUnmountPath);
  const auto toSyspath = VESKFS_GET(lib_, veskFSVeskToSyspath);
  const auto createStub = VESKFS_GET(lib_, veskFSCreateStub);
  const auto deleteStub = VESKFS_GET(lib_, veskFSDeleteStub);
  ASSERT_FALSE(HasFailure());
  temp_.WriteFile("data/levels/1.txt", "level one");

  mount("app:", (temp_ / "data").c_str());
  char path[512] = {};
  const uint32_t length = toSyspath("app:levels/1.txt", path, sizeof path);
  EXPECT_EQ(std::string(path), temp_ / "data/levels/1.txt");
  EXPECT_EQ(length, std::strlen(path));

  StreamStub* stub = createStub("levels\\1.txt", 0);  // no mount name: "app:"
  ASSERT_NE(stub, nullptr);
  char buffer[32] = {};
  EXPECT_EQ(stub->read(stub->file, buffer, 5), 5u);
  EXPECT_EQ(stub->tell(stub->file), 5);
  EXPECT_EQ(stub->seek(stub->file, -3, 2), 0);
  EXPECT_EQ(stub->read(stub->file, buffer + 5, sizeof buffer), 3u);
  EXPECT_NE(stub->error(stub->file), 0);
  EXPECT_EQ(std::string(buffer, 8), "levelone");

  StreamStub* writer = createStub("app:saves/slot.dat", 1);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->write(writer->file, "saved", 5), 5u);

  // The stubs stay usable without their mount.
  unmount("app:");
  EXPECT_EQ(createStub("app:levels/1.txt", 0), nullptr);
  EXPECT_EQ(stub->seek(stub->file, 0, 0), 0);
  EXPECT_EQ(stub->read(stub->file, buffer, 5), 5u);
  deleteStub(stub);
  deleteStub(writer);
  EXPECT_EQ(temp_.ReadFile("data/saves/slot.dat"), "saved");
}

// The archive mounts of memory and of a stub through the exported addresses:
// the 64-bit size sits between pointers in a cdecl call, and the release and
// the stub's callbacks are called back across the boundary.
TEST_F(HostLoad, MemoryAndStubArchives) {
  const auto mountMemory = VESKFS_GET(lib_, veskFSMountMemory);
  const auto mountStub = VESKFS_GET(lib_, veskFSMountStub);
  const auto mount = VESKFS_GET(lib_, veskFSMountPath);
  const auto unmount = VESKFS_GET(lib_, veskFSUnmountPath);
  const auto createStub = VESKFS_GET(lib_, veskFSCreateStub);
  const auto deleteStub = VESKFS_GET(lib_, veskFSDeleteStub);
  ASSERT_FALSE(HasFailure());
  const std::string archive = MakeZip({{"a.txt", "from memory", true}});
  const auto readAll = [&](const char* veskPath) {
    StreamStub* stub = createStub(veskPath, 0);
    if (stub == nullptr) return std::string("(none)");
    char buffer[64] = {};
    const uint32_t got = stub->read(stub->file, buffer, sizeof buffer);
    deleteStub(stub);
    return std::string(buffer, got);
  };
  struct Released {
    int calls = 0;
    const void* data = nullptr;
  } released;
  const auto release = [](void* data, void* context) {
    ++static_cast<Released*>(context)->calls;
    static_cast<Released*>(context)->data = data;
  };
  ASSERT_EQ(mountMemory("mem:", archive.data(), archive.size(), 0, release, &released), 1);
  EXPECT_EQ(readAll("mem:a.txt"), "from memory");
  unmount("mem:");
  EXPECT_EQ(released.calls, 1);
  EXPECT_EQ(released.data, archive.data());

  temp_.WriteFile("data/pack.zip", archive);
  mount("files:", (temp_ / "data").c_str());
  StreamStub* own = createStub("files:pack.zip", 0);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(mountStub("viastub:", own, 0), 1);  // taken over: the library deletes it
  unmount("files:");
  EXPECT_EQ(readAll("viastub:a.txt"), "from memory");
  unmount("viastub:");
}

// 64-bit arguments and results through the exported addresses: on 32-bit
// Windows an int64_t takes two stack slots of a cdecl call, and a mismatch
// between the header and the library would show here as a wrong position.
TEST_F(HostLoad, SixtyFourBitPositionsMetadataAndErrors) {
  const auto createFile = VESKFS_GET(lib_, veskfsCreateFile);
  const auto closeFile = VESKFS_GET(lib_, veskfsCloseFile);
  const auto seek64 = VESKFS_GET(lib_, veskfsSeek64);
  const auto tell64 = VESKFS_GET(lib_, veskfsTell64);
  const auto size = VESKFS_GET(lib_, veskfsSize);
  const auto openDir = VESKFS_GET(lib_, veskfsOpenDir);
  const auto closeDir = VESKFS_GET(lib_, veskfsCloseDir);
  const auto stat = VESKFS_GET(lib_, veskfsStat);
  const auto createEnumIndir = VESKFS_GET(lib_, veskfsCreateEnumIndir);
  const auto moveNext = VESKFS_GET(lib_, veskfsMoveNext);
  const auto getInfo = VESKFS_GET(lib_, veskfsGetInfo);
  const auto closeEnum = VESKFS_GET(lib_, veskfsCloseEnum);
  const auto mount = VESKFS_GET(lib_, veskFSMountPath);
  const auto unmount = VESKFS_GET(lib_, veskFSUnmountPath);
  const auto vstat = VESKFS_GET(lib_, veskFSStat);
  const auto createStub = VESKFS_GET(lib_, veskFSCreateStub);
  const auto deleteStub = VESKFS_GET(lib_, veskFSDeleteStub);
  const auto stubSeek64 = VESKFS_GET(lib_, veskFSStubSeek64);
  const auto stubTell64 = VESKFS_GET(lib_, veskFSStubTell64);
  const auto stubSize = VESKFS_GET(lib_, veskFSStubSize);
  const auto lastError = VESKFS_GET(lib_, veskfsLastError);
  const auto clearError = VESKFS_GET(lib_, veskfsClearError);
  const auto errorText = VESKFS_GET(lib_, veskfsErrorText);
  ASSERT_FALSE(HasFailure());
  constexpr int64_t kFar = (int64_t{5} << 30) + 3;  // both halves non-zero

  temp_.WriteFile("data/seven.bin", "1234567");
  veskfsFileHandle* file = createFile((temp_ / "data/seven.bin").c_str(), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(seek64(file, kFar, 0), 0) << "a seek past the end reads nothing and writes nothing";
  EXPECT_EQ(tell64(file), kFar);
  EXPECT_EQ(size(file), 7);
  EXPECT_EQ(seek64(file, -kFar - 1, 1), -1);
  EXPECT_EQ(tell64(file), kFar);
  closeFile(file);

  mount("app:", (temp_ / "data").c_str());
  StreamStub* stub = createStub("app:seven.bin", 3);
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stubSeek64(stub, kFar, 0), 0);
  EXPECT_EQ(stubTell64(stub), kFar);
  EXPECT_EQ(stub->write(stub->file, "!", 1), 1u);
  EXPECT_EQ(stubSize(stub), kFar + 1);
  deleteStub(stub);

  veskfsInfo info = {};
  ASSERT_EQ(vstat("app:seven.bin", &info), 1);
  EXPECT_EQ(info.type, VESKFS_TYPE_FILE);
  EXPECT_EQ(info.size, kFar + 1);
  veskfsDirHandle* dir = openDir((temp_ / "data").c_str());
  ASSERT_NE(dir, nullptr);
  veskfsInfo byDir = {};
  ASSERT_EQ(stat(dir, "seven.bin", &byDir), 1);
  EXPECT_EQ(byDir.size, kFar + 1);
  EXPECT_EQ(byDir.modified, info.modified);
  veskfsEnumHandle* walk = createEnumIndir(dir, "");
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(moveNext(walk), 1);
  veskfsInfo listed = {};
  ASSERT_EQ(getInfo(walk, &listed), 1);
  EXPECT_EQ(listed.size, kFar + 1);
  closeEnum(walk);
  closeDir(dir);

  clearError();
  EXPECT_EQ(lastError(), VESKFS_ERR_NONE);
  EXPECT_EQ(vstat("nope:seven.bin", &info), 0);
  EXPECT_EQ(lastError(), VESKFS_ERR_NOT_MOUNTED);
  EXPECT_STREQ(errorText(lastError()), "not mounted");
  unmount("app:");
  std::filesystem::resize_file(U8(temp_ / "data/seven.bin"), 0);  // frees the far block at once
}

// The checked flush and close of both kinds of file, found by name.
TEST_F(HostLoad, FlushAndCheckedClose) {
  const auto createFile = VESKFS_GET(lib_, veskfsCreateFile);
  const auto write = VESKFS_GET(lib_, veskfsWrite);
  const auto flush = VESKFS_GET(lib_, veskfsFlush);
  const auto closeChecked = VESKFS_GET(lib_, veskfsCloseFileChecked);
  const auto mount = VESKFS_GET(lib_, veskFSMountPath);
  const auto unmount = VESKFS_GET(lib_, veskFSUnmountPath);
  const auto createStub = VESKFS_GET(lib_, veskFSCreateStub);
  const auto flushStub = VESKFS_GET(lib_, veskFSFlushStub);
  const auto deleteStubChecked = VESKFS_GET(lib_, veskFSDeleteStubChecked);
  ASSERT_FALSE(HasFailure());
  temp_.MakeDir("d");

  veskfsFileHandle* file = createFile((temp_ / "d:a.txt").c_str(), 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(write(file, "first", 5), 5u);
  EXPECT_EQ(flush(file), 1);
  EXPECT_EQ(temp_.ReadFile("d/a.txt"), "first") << "flushed while open";
  EXPECT_EQ(write(file, "+", 1), 1u);
  EXPECT_EQ(closeChecked(file), 1);
  EXPECT_EQ(temp_.ReadFile("d/a.txt"), "first+");

  mount("app:", (temp_ / "d").c_str());
  StreamStub* stub = createStub("b.txt", 1);
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->write(stub->file, "stub", 4), 4u);
  EXPECT_EQ(flushStub(stub), 1);
  EXPECT_EQ(temp_.ReadFile("d/b.txt"), "stub");
  EXPECT_EQ(deleteStubChecked(stub), 1);
  unmount("app:");

  EXPECT_EQ(flush(nullptr), 0);
  EXPECT_EQ(closeChecked(nullptr), 0);
  EXPECT_EQ(flushStub(nullptr), 0);
  EXPECT_EQ(deleteStubChecked(nullptr), 0);
}

// A name's roots arranged through the exported addresses: a root in front, a
// root at a mount point, the roots listed, the reading root named, one root
// taken out.
TEST_F(HostLoad, RootsInFrontAtAPointAndOneOut) {
  const auto mount = VESKFS_GET(lib_, veskFSMount);
  const auto unmount = VESKFS_GET(lib_, veskFSUnmountPath);
  const auto unmountRoot = VESKFS_GET(lib_, veskFSUnmountRoot);
  const auto roots = VESKFS_GET(lib_, veskFSGetMountRoots);
  const auto which = VESKFS_GET(lib_, veskFSWhichRoot);
  ASSERT_FALSE(HasFailure());
  temp_.WriteFile("base/a.txt", "base");
  temp_.WriteFile("mod/a.txt", "mod");
  temp_.WriteFile("hd/wall.png", "hd");
  const std::string base = temp_ / "base", mod = temp_ / "mod", hd = temp_ / "hd";
  ASSERT_EQ(mount("app:", base.c_str(), 0), 1);
  ASSERT_EQ(mount("app:", mod.c_str(), VESKFS_MOUNT_PREPEND), 1);
  ASSERT_EQ(mount("app:textures/hd/", hd.c_str(), VESKFS_MOUNT_APPEND | VESKFS_MOUNT_READ_ONLY), 1);

  const std::string listed =
      "app:\t\t" + mod + "\napp:\t\t" + base + "\napp:textures/hd/\tro\t" + hd + "\n";
  std::vector<char> text(listed.size() + 1, '#');
  EXPECT_EQ(roots("app:", nullptr, 0), listed.size());
  EXPECT_EQ(roots("app:", text.data(), static_cast<uint32_t>(text.size())), listed.size());
  EXPECT_EQ(std::string(text.data()), listed);
  char root[512] = {};
  EXPECT_EQ(which("app:a.txt", root, sizeof root), mod.size());
  EXPECT_EQ(std::string(root), mod);
  EXPECT_EQ(which("app:textures/hd/wall.png", root, sizeof root), hd.size());
  EXPECT_EQ(std::string(root), hd);

  EXPECT_EQ(unmountRoot("app:", mod.c_str()), 1);
  EXPECT_EQ(which("app:a.txt", root, sizeof root), base.size());
  EXPECT_EQ(std::string(root), base);
  unmount("app:");
}

// Unloading runs the library's teardown of the mount table then, not at the
// host's exit, when its code is gone; a stub the host never deleted keeps its
// file open. (tests/mount/unload_test.cpp does this with dlclose, and counts
// the blocks freed.)
TEST(HostUnload, EndsTheMountsAndLeavesAStubsFileOpen) {
#ifndef _WIN32
  GTEST_SKIP() << "the POSIX form is tests/mount/unload_test.cpp";
#else
  TempDir temp;
  temp.WriteFile("app/f.bin", "kept open");
  temp.MakeDir("other");
  const std::wstring file = U8(temp / "app/f.bin").wstring();
  auto exclusiveOpen = [&file] {
    HANDLE handle =
        ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD error = ::GetLastError();
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    return handle != INVALID_HANDLE_VALUE ? DWORD{0} : error;
  };

  Library library;
  ASSERT_TRUE(library.loaded());
  const auto mount = VESKFS_GET(library, veskFSMountPath);
  const auto createStub = VESKFS_GET(library, veskFSCreateStub);
  ASSERT_FALSE(HasFailure());
  mount("app:", (temp / "app").c_str());
  mount("other:", (temp / "other").c_str());
  StreamStub* abandoned = createStub("f.bin", 3);
  ASSERT_NE(abandoned, nullptr);
  ASSERT_EQ(exclusiveOpen(), DWORD{ERROR_SHARING_VIOLATION}) << "the stub's file is not open";

  ASSERT_TRUE(library.Unload());
  EXPECT_EQ(::GetModuleHandleW(L"veskfs.dll"), nullptr) << "the library stayed loaded";
  EXPECT_EQ(exclusiveOpen(), DWORD{ERROR_SHARING_VIOLATION}) << "unloading closed the stub's file";

  // The file is a handle of the process: found by its final path and closed
  // here, so that the directory can be removed.
  auto finalPath = [](HANDLE handle) {
    wchar_t path[1024];
    const DWORD units = ::GetFinalPathNameByHandleW(handle, path, 1024, FILE_NAME_NORMALIZED);
    return units > 0 && units < 1024 ? std::wstring(path, units) : std::wstring();
  };
  const HANDLE probe = ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  const std::wstring wanted = finalPath(probe);
  ::CloseHandle(probe);
  ASSERT_FALSE(wanted.empty());
  int closed = 0;
  for (uintptr_t value = 4; value < 0x10000; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    if (::GetFileType(handle) != FILE_TYPE_DISK || finalPath(handle) != wanted) continue;
    if (::CloseHandle(handle) != 0) ++closed;
  }
  EXPECT_EQ(closed, 1) << "the stub's file is one handle";
  EXPECT_EQ(exclusiveOpen(), DWORD{0});
#endif
}

// A name given back is kept for its thread's next one, and given back to the
// heap as the thread ends: a thread that ends after the library was unloaded
// must find nothing of it left to call.
TEST(HostUnload, AThreadEndingAfterTheUnloadCallsNothingOfTheLibrary) {
#ifndef _WIN32
  GTEST_SKIP() << "the POSIX form is tests/mount/unload_test.cpp";
#else
  TempDir temp;
  temp.WriteFile("dir/a.txt", "a");
  const std::string path = temp / "dir/";
  Library library;
  ASSERT_TRUE(library.loaded());
  const auto createEnum = VESKFS_GET(library, veskfsCreateEnum);
  const auto moveNext = VESKFS_GET(library, veskfsMoveNext);
  const auto getName = VESKFS_GET(library, veskfsGetName);
  const auto freeName = VESKFS_GET(library, veskfsFreeName);
  const auto closeEnum = VESKFS_GET(library, veskfsCloseEnum);
  ASSERT_FALSE(HasFailure());

  std::mutex lock;
  std::condition_variable changed;
  int step = 0;  // 1: walked; 2: end
  int names = 0;
  std::thread other([&] {
    veskfsEnumHandle* e = createEnum(path.c_str());
    int seen = 0;
    while (e != nullptr && moveNext(e)) {
      char* name = nullptr;
      seen += getName(e, &name);
      freeName(name);
    }
    closeEnum(e);
    std::unique_lock<std::mutex> hold(lock);
    names = seen;
    step = 1;
    changed.notify_all();
    changed.wait(hold, [&] { return step == 2; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return step == 1; });
  }
  EXPECT_EQ(names, 1);
  ASSERT_TRUE(library.Unload());
  EXPECT_EQ(::GetModuleHandleW(L"veskfs.dll"), nullptr) << "the library stayed loaded";
  {
    std::lock_guard<std::mutex> hold(lock);
    step = 2;
  }
  changed.notify_all();
  other.join();
#endif
}

// The tree changes, the folders and the version through the exported names:
// the version is the header's, as a host loaded at run time asks it.
TEST_F(HostLoad, TreeChangesFoldersAndVersion) {
  const auto getVersion = VESKFS_GET(lib_, veskfsGetVersion);
  const auto mount = VESKFS_GET(lib_, veskFSMount);
  const auto unmount = VESKFS_GET(lib_, veskFSUnmountPath);
  const auto makeDirectory = VESKFS_GET(lib_, veskFSMakeDirectory);
  const auto rename = VESKFS_GET(lib_, veskFSRename);
  const auto remove = VESKFS_GET(lib_, veskFSRemove);
  const auto lastError = VESKFS_GET(lib_, veskfsLastError);
  const auto getPrefDir = VESKFS_GET(lib_, veskFSGetPrefDir);
  const auto getBaseDir = VESKFS_GET(lib_, veskFSGetBaseDir);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(getVersion(), (uint32_t{VESKFS_VERSION_MAJOR} << 16) |
                              (uint32_t{VESKFS_VERSION_MINOR} << 8) | VESKFS_VERSION_PATCH);

  temp_.WriteFile("save/slot.dat", "slot");
  ASSERT_EQ(mount("save:", (temp_ / "save").c_str(), 0), 1);
  EXPECT_EQ(makeDirectory("save:old/slots"), 1);
  EXPECT_EQ(rename("save:slot.dat", "save:old/slots/1.dat"), 1);
  EXPECT_EQ(temp_.ReadFile("save/old/slots/1.dat"), "slot");
  EXPECT_EQ(remove("save:old"), 0);
  EXPECT_EQ(lastError(), VESKFS_ERR_EXISTS) << "not empty";
  EXPECT_EQ(remove("save:old/slots/1.dat"), 1);
  EXPECT_FALSE(temp_.Exists("save/old/slots/1.dat"));
  unmount("save:");

#ifdef _WIN32
  const ScopedEnvironment data("APPDATA", temp_ / "data");
#else
  const ScopedEnvironment data("XDG_DATA_HOME", temp_ / "data");
#endif
  char folder[512] = {};
  const uint32_t length = getPrefDir("Studio", "Game", folder, sizeof folder);
  EXPECT_EQ(std::string(folder), temp_ / "data/Studio/Game/");
  EXPECT_EQ(length, std::strlen(folder));
  EXPECT_TRUE(temp_.IsDir("data/Studio/Game"));
  EXPECT_GT(getBaseDir(nullptr, 0), 0u);
}

}  // namespace
}  // namespace veskfs::test
