// SQLite through the example VFS (examples/sqlite_vfs), on a mounted "save:"
// name: a small schema in rollback-journal mode (the journal made
// exclusively, synced and deleted; the database truncated), and a full disk
// that fails a COMMIT with SQLITE_FULL, after which the connection goes on.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/replaced_call.h"
#include "support/temp_dir.h"
#include "veskfs.h"

extern "C" {
#include "veskfs_vfs.h"
}

namespace veskfs::test {
namespace {

using platform::Syscalls;

// What the VFS asked of the OS, counted by entries that pass every call on.
struct Counts {
  int exclusiveOpens = 0;
  int syncs = 0;
  int sizes = 0;
  int removes = 0;
};
Counts gCounts;
Syscalls gOs;          // the OS's own entries
int64_t gBudget = -1;  // bytes the disk still takes; -1: no limit

ErrorCode CountedOpen(const platform::PathUnit* path, const platform::OpenRequest& request,
                      platform::FileHandle* file, int64_t* size) {
  if (request.exclusive) ++gCounts.exclusiveOpens;
  return gOs.openFile(path, request, file, size);
}
ErrorCode CountedSync(platform::FileHandle file) {
  ++gCounts.syncs;
  return gOs.syncFile(file);
}
ErrorCode CountedSize(platform::FileHandle file, int64_t size) {
  ++gCounts.sizes;
  return gOs.setFileSize(file, size);
}
ErrorCode CountedRemove(const platform::PathUnit* path) {
  ++gCounts.removes;
  return gOs.removeFile(path);
}
// A disk that fills up: what is left of the budget is written, then "no
// space".
ErrorCode BudgetedWrite(platform::FileHandle file, const void* buffer, uint32_t count,
                        uint32_t* done) {
  if (gBudget < 0) return gOs.writeNext(file, buffer, count, done);
  const uint32_t allowed = gBudget < count ? static_cast<uint32_t>(gBudget) : count;
  ErrorCode result = ErrorCode::kNone;
  *done = 0;
  if (allowed > 0) result = gOs.writeNext(file, buffer, allowed, done);
  gBudget -= *done;
  if (result == ErrorCode::kNone && *done < count) result = ErrorCode::kNoSpace;
  return result;
}

class SqliteVfs : public ::testing::Test {
 protected:
  void SetUp() override {
    gOs = platform::DefaultCalls();
    gCounts = Counts();
    gBudget = -1;
    ASSERT_EQ(veskfs_vfs_register(0), SQLITE_OK);
    temp_.MakeDir("saves");
    ASSERT_EQ(veskFSMount("save:", (temp_ / "saves").c_str(), 0), 1);
    ASSERT_EQ(sqlite3_open_v2("save:slots/game.db", &db_,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "veskfs"),
              SQLITE_OK)
        << sqlite3_errmsg(db_);
    Exec(
        "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY;"
        "PRAGMA auto_vacuum=FULL; PRAGMA cache_size=-4096;"
        "CREATE TABLE saves(slot INTEGER PRIMARY KEY, data BLOB);");
  }
  void TearDown() override {
    sqlite3_close(db_);
    veskFSUnmountPath("save:");
  }

  int Exec(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) last_ = message != nullptr ? message : "";
    sqlite3_free(message);
    return rc;
  }
  std::string One(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value = "(error)";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }
  static std::string Insert(int from, int count) {
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) +
           " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(from + count - 1) +
           ") INSERT INTO saves SELECT i, randomblob(1000) FROM n;";
  }

  TempDir temp_;
  sqlite3* db_ = nullptr;
  std::string last_;
};

// The journal is made exclusively, synced and deleted at every commit; rows
// deleted shrink the database by truncation.
TEST_F(SqliteVfs, ARollbackJournalSchemaThroughTheLibrary) {
  const ReplacedCall<decltype(Syscalls::openFile)> opens(&Syscalls::openFile, CountedOpen);
  const ReplacedCall<decltype(Syscalls::syncFile)> syncs(&Syscalls::syncFile, CountedSync);
  const ReplacedCall<decltype(Syscalls::setFileSize)> sizes(&Syscalls::setFileSize, CountedSize);
  const ReplacedCall<decltype(Syscalls::removeFile)> removes(&Syscalls::removeFile, CountedRemove);
  ASSERT_EQ(Exec("BEGIN;" + Insert(1, 300) + "COMMIT;"), SQLITE_OK) << last_;
  EXPECT_FALSE(temp_.Exists("saves/slots/game.db-journal")) << "deleted at the commit";
  EXPECT_GE(gCounts.exclusiveOpens, 1);
  EXPECT_GE(gCounts.syncs, 2) << "the journal and the database";
  EXPECT_GE(gCounts.removes, 1);
  const int64_t full =
      static_cast<int64_t>(std::filesystem::file_size(U8(temp_ / "saves/slots/game.db")));
  ASSERT_EQ(Exec("DELETE FROM saves WHERE slot > 20;"), SQLITE_OK) << last_;
  EXPECT_GE(gCounts.sizes, 1);
  EXPECT_LT(static_cast<int64_t>(std::filesystem::file_size(U8(temp_ / "saves/slots/game.db"))),
            full / 4)
      << "auto_vacuum truncated the file";
  EXPECT_EQ(One("SELECT count(*) FROM saves;"), "20");
  EXPECT_EQ(One("PRAGMA integrity_check;"), "ok");
}

// The disk fills up during a COMMIT: SQLITE_FULL, the rows of before intact;
// once there is space again the same connection commits, and the database
// checks out whole.
TEST_F(SqliteVfs, AFullDiskFailsTheCommitAndTheConnectionGoesOn) {
  ASSERT_EQ(Exec("BEGIN;" + Insert(1, 50) + "COMMIT;"), SQLITE_OK) << last_;
  const ReplacedCall<decltype(Syscalls::writeNext)> writes(&Syscalls::writeNext, BudgetedWrite);
  ASSERT_EQ(Exec("BEGIN;" + Insert(51, 200)), SQLITE_OK) << last_;
  gBudget = 20000;
  EXPECT_EQ(Exec("COMMIT;"), SQLITE_FULL) << last_;
  if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK;");
  gBudget = -1;
  EXPECT_EQ(One("SELECT count(*) FROM saves;"), "50") << "rolled back whole";
  ASSERT_EQ(Exec("BEGIN;" + Insert(51, 200) + "COMMIT;"), SQLITE_OK) << last_;
  EXPECT_EQ(One("SELECT count(*) FROM saves;"), "250");
  EXPECT_EQ(One("PRAGMA integrity_check;"), "ok");
  EXPECT_FALSE(temp_.Exists("saves/slots/game.db-journal"));
}

}  // namespace
}  // namespace veskfs::test
