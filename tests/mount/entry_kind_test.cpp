// KindOf, the one question that case lookup and layered mounts ask of a root:
// on both backends, every kind of path gets the answer that asking in either
// order would give (case lookup asked for a directory first, layered mounts
// for a file first, before there was one KindOf).
#include "mount/entry_kind.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fs/native/native_file_system.h"
#include "fs/zip_test_helpers.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace veskfs::test {
namespace {

EntryKind DirectoryFirst(IFileSystem& fs, const char* path) {
  uint8_t exists = 0;
  if (fs.IsDirectoryExist(path, &exists) && exists) return EntryKind::kDirectory;
  exists = 0;
  if (fs.IsFileExist(path, &exists) && exists) return EntryKind::kFile;
  return EntryKind::kNone;
}

TEST(KindOf, AnswersAsEitherOrderWouldOnBothBackends) {
  TempDir tmp;
  tmp.WriteFile("tree/docs/a.txt", "a");
  tmp.WriteFile("tree/top.txt", "t");
  std::unique_ptr<IFileSystem> native(OpenNativeBackend((tmp / "tree").c_str()));
  ASSERT_NE(native, nullptr);
  ZipStatus status;
  FileSystemPtr zip = MountBytes(tmp, MakeZip({{"docs/a.txt", "a"}, {"top.txt", "t"}}), &status);
  ASSERT_NE(zip, nullptr);
  const struct {
    const char* path;
    EntryKind kind;
  } cases[] = {
      {"", EntryKind::kDirectory},      {"docs", EntryKind::kDirectory},
      {"docs/", EntryKind::kDirectory}, {"docs/a.txt", EntryKind::kFile},
      {"top.txt", EntryKind::kFile},    {"docs/./a.txt", EntryKind::kFile},
      {"missing", EntryKind::kNone},    {"docs/missing.txt", EntryKind::kNone},
      {"top.txt/x", EntryKind::kNone},
  };
  for (IFileSystem* fs : {native.get(), zip.get()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(fs == zip.get() ? "zip: " : "native: ") + c.path);
      EXPECT_EQ(KindOf(*fs, c.path), c.kind);
      EXPECT_EQ(DirectoryFirst(*fs, c.path), c.kind);
    }
    // Where the backends differ (an archive drops a file's trailing '/', the
    // OS may refuse it), the order still does not matter.
    for (const char* path : {"docs/a.txt/", "top.txt/", "docs//a.txt", "/top.txt"}) {
      SCOPED_TRACE(std::string(fs == zip.get() ? "zip: " : "native: ") + path);
      EXPECT_EQ(KindOf(*fs, path), DirectoryFirst(*fs, path));
    }
  }
}

}  // namespace
}  // namespace veskfs::test
