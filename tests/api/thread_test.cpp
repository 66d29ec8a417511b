// Eight threads work at once over one shared tree, each with handles and stubs
// of its own: they read the same shared files, write and read back files of
// their own, walk shared and own directories, and close everything. Distinct
// handles and stubs share no state, so this must give the same results as one
// thread would, and the ThreadSanitizer build (VESKFS_TSAN) must report no race.
//
// In the first test the mount and the stubs are made on the main thread before
// the workers start. Handing each worker ready-made stubs, rather than letting
// the workers make them through the table's lock, leaves the start of the
// threads as the only ordering between them, so the sanitizer sees every pair
// of worker accesses as concurrent. Deleting a stub does not touch the table
// and happens on the workers.
//
// The second test shares the mount table itself: eight workers open stubs,
// translate and list by vesk path while one thread mounts, layers and unmounts
// a name over and over.
//
// A later test puts one root in front of a name and takes it out again, over
// and over, while the workers read through the name and ask which root holds
// what they read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mount/mount_fixture.h"
#include "support/set_time.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 12;
constexpr int kListed = 40;
constexpr uint32_t kSharedBytes = 48 * 1024;

std::string Pattern(uint32_t seed, uint32_t bytes) {
  std::string data(bytes, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& c : data) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return data;
}

// What one worker gets and gives back. Only the worker touches it until it is
// joined.
struct Work {
  int index = 0;
  std::vector<StreamStub*> readStubs;   // common/shared.bin, mode 0
  std::vector<StreamStub*> writeStubs;  // t<index>/stub<round>.bin, mode 1
  std::vector<std::string> failures;
};

class Worker {
 public:
  Worker(const std::string& root, const std::string& shared, Work& work)
      : root_(root), shared_(shared), work_(work), own_("t" + std::to_string(work.index)) {}

  void Run() {
    for (int round = 0; round < kRounds; ++round) Round(round);
  }

 private:
  void Fail(int round, const std::string& what) {
    std::ostringstream text;
    text << "thread " << work_.index << ", round " << round << ": " << what;
    work_.failures.push_back(text.str());
  }

  std::string ReadAll(veskfsFileHandle* file) {
    std::string data(kSharedBytes + 16, '\0');
    data.resize(veskfsRead(file, &data[0], static_cast<uint32_t>(data.size())));
    return data;
  }

  void Round(int round) {
    veskfsDirHandle* dir = veskfsOpenDir(root_.c_str());
    if (dir == nullptr) return Fail(round, "veskfsOpenDir");

    // The shared file, through a handle of this thread's directory handle.
    if (veskfsFileHandle* file = veskfsCreateFileIndir(dir, "common/shared.bin", 0)) {
      if (ReadAll(file) != shared_) Fail(round, "shared file through veskfsCreateFileIndir");
      if (veskfsTell(file) != static_cast<int32_t>(kSharedBytes)) Fail(round, "veskfsTell");
      veskfsCloseFile(file);
    } else {
      Fail(round, "veskfsCreateFileIndir on the shared file");
    }

    // A file of its own: written by full path (the ':' form makes out/), read
    // back inside the directory handle.
    const std::string mine = Pattern(static_cast<uint32_t>(work_.index * 1000 + round), 1000);
    const std::string name = "out/r" + std::to_string(round) + ".bin";
    if (veskfsFileHandle* file = veskfsCreateFile((root_ + "/" + own_ + ":" + name).c_str(), 1)) {
      if (veskfsWrite(file, mine.data(), 1000) != 1000) Fail(round, "veskfsWrite");
      veskfsCloseFile(file);
    } else {
      Fail(round, "veskfsCreateFile in mode 1");
    }
    if (veskfsFileHandle* file = veskfsCreateFileIndir(dir, (own_ + "/" + name).c_str(), 0)) {
      if (ReadAll(file) != mine) Fail(round, "own file read back");
      veskfsCloseFile(file);
    } else {
      Fail(round, "veskfsCreateFileIndir on its own file");
    }

    // The shared listing, with every name fetched and freed, walked twice.
    if (veskfsEnumHandle* walk = veskfsCreateEnumIndir(dir, "common/list/")) {
      for (int pass = 0; pass < 2; ++pass) {
        std::set<std::string> names;
        while (veskfsMoveNext(walk)) {
          char* bare = nullptr;
          char* full = nullptr;
          if (veskfsGetName(walk, &bare)) names.insert(bare);
          if (veskfsGetFullName(walk, &full)) {
            if (std::string(full) != "common/list/" + std::string(bare ? bare : "")) {
              Fail(round, std::string("full name ") + full);
            }
          }
          veskfsFreeName(bare);
          veskfsFreeName(full);
        }
        if (names.size() != kListed) Fail(round, "shared listing");
        veskfsReset(walk);
      }
      veskfsCloseEnum(walk);
    } else {
      Fail(round, "veskfsCreateEnumIndir on the shared listing");
    }

    // Its own directory, by system path: one file per round so far.
    if (veskfsEnumHandle* walk = veskfsCreateEnum((root_ + "/" + own_ + "/out/").c_str())) {
      int count = 0;
      while (veskfsMoveNext(walk)) ++count;
      if (count != round + 1) Fail(round, "own listing");
      veskfsCloseEnum(walk);
    } else {
      Fail(round, "veskfsCreateEnum on its own directory");
    }

    veskfsBool exists = 0;
    if (!veskfsIsDirectoryExist(dir, own_.c_str(), &exists) || !exists) Fail(round, "own dir");
    if (!veskfsIsFileExist(dir, "common/shared.bin", &exists) || !exists) Fail(round, "shared");
    veskfsCloseDir(dir);

    // The stubs made for this round.
    StreamStub* reader = work_.readStubs[static_cast<size_t>(round)];
    std::string data(kSharedBytes + 16, '\0');
    data.resize(reader->read(reader->file, &data[0], static_cast<uint32_t>(data.size())));
    if (data != shared_ || reader->error(reader->file) == 0) Fail(round, "read stub");
    if (reader->seek(reader->file, 0, 0) != 0 || reader->tell(reader->file) != 0) {
      Fail(round, "read stub seek");
    }
    veskFSDeleteStub(reader);

    StreamStub* writer = work_.writeStubs[static_cast<size_t>(round)];
    if (writer->write(writer->file, mine.data(), 1000) != 1000 ||
        writer->tell(writer->file) != 1000) {
      Fail(round, "write stub");
    }
    veskFSDeleteStub(writer);
  }

  const std::string& root_;
  const std::string& shared_;
  Work& work_;
  const std::string own_;
};

class ThreadTest : public MountTest {};

TEST_F(ThreadTest, ThreadsWithTheirOwnHandlesAndStubsShareNothing) {
  const std::string shared = Pattern(7, kSharedBytes);
  temp_.WriteFile("common/shared.bin", shared);
  for (int i = 0; i < kListed; ++i) temp_.WriteFile("common/list/f" + std::to_string(i), "x");
  Mount("tree:", temp_.path());

  std::vector<Work> work(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    work[t].index = t;
    for (int round = 0; round < kRounds; ++round) {
      StreamStub* reader = veskFSCreateStub("tree:common/shared.bin", 0);
      const std::string name = "tree:t" + std::to_string(t) + "/stub" + std::to_string(round);
      StreamStub* writer = veskFSCreateStub(name.c_str(), 1);
      ASSERT_NE(reader, nullptr);
      ASSERT_NE(writer, nullptr);
      work[t].readStubs.push_back(reader);
      work[t].writeStubs.push_back(writer);
    }
  }

  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      Worker(temp_.path(), shared, work[t]).Run();
    });
  }
  go.store(true, std::memory_order_release);
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& failure : work[t].failures) ADD_FAILURE() << failure;
    for (int round = 0; round < kRounds; ++round) {
      const std::string own = "t" + std::to_string(t);
      EXPECT_EQ(temp_.ReadFile(own + "/out/r" + std::to_string(round) + ".bin"),
                Pattern(static_cast<uint32_t>(t * 1000 + round), 1000));
      EXPECT_EQ(temp_.ReadFile(own + "/stub" + std::to_string(round)),
                Pattern(static_cast<uint32_t>(t * 1000 + round), 1000));
    }
  }
}

constexpr int kTableRounds = 150;

// What a worker of the shared-table test saw that it should not have.
struct TableWork {
  std::vector<std::string> failures;
  int flickerSeen = 0;  // opens of the changing name that found it mounted
};

// Opens through a name that stays mounted must always work; through the name
// that comes and goes, an open either fails or gives one of its two roots'
// files whole, never anything else.
void TableWorker(int index, const std::string& shared, TableWork& work) {
  for (int round = 0; round < kTableRounds; ++round) {
    const std::string where =
        "thread " + std::to_string(index) + ", round " + std::to_string(round);
    if (StreamStub* stub = veskFSCreateStub("tree:common/shared.bin", 0)) {
      std::string data(kSharedBytes + 16, '\0');
      data.resize(stub->read(stub->file, &data[0], static_cast<uint32_t>(data.size())));
      if (data != shared) work.failures.push_back(where + ": shared file through a stub");
      veskFSDeleteStub(stub);
    } else {
      work.failures.push_back(where + ": the stable mount lost its file");
    }
    if (StreamStub* stub = veskFSCreateStub("flux:which.txt", 0)) {
      char text[16] = {};
      const uint32_t got = stub->read(stub->file, text, sizeof text - 1);
      const std::string seen(text, got);
      if (seen != "first" && seen != "second") work.failures.push_back(where + ": read " + seen);
      ++work.flickerSeen;
      veskFSDeleteStub(stub);
    }
    char path[512];
    const uint32_t length = veskFSVeskToSyspath("flux:which.txt", path, sizeof path);
    if (length >= sizeof path) work.failures.push_back(where + ": translation too long");
    if (veskfsEnumHandle* walk = veskFSCreateEnum("tree:common/list/")) {
      int count = 0;
      while (veskfsMoveNext(walk)) ++count;
      if (count != kListed) work.failures.push_back(where + ": listing");
      veskfsCloseEnum(walk);
    } else {
      work.failures.push_back(where + ": veskFSCreateEnum on the stable mount");
    }
  }
}

// Runs worker(t) on kThreads threads and, beside them until every one has
// ended, change() round after round on one more thread; all start at once. A
// worker that ends before the first round of change() has ended runs again,
// so that the table changes while the workers work however fast they are.
// Returns the rounds of change() made.
int WhileTheTableChanges(const std::function<void(int)>& worker,
                         const std::function<void()>& change) {
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      do {
        worker(t);
      } while (rounds.load(std::memory_order_acquire) == 0);
    });
  }
  std::thread changer([&] {
    while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
    while (!stop.load(std::memory_order_acquire)) {
      change();
      rounds.fetch_add(1, std::memory_order_release);
    }
  });
  go.store(true, std::memory_order_release);
  for (std::thread& thread : threads) thread.join();
  stop.store(true, std::memory_order_release);
  changer.join();
  return rounds.load();
}

TEST_F(ThreadTest, WorkersOpenThroughTheTableWhileOneThreadMountsAndUnmounts) {
  const std::string shared = Pattern(11, kSharedBytes);
  temp_.WriteFile("common/shared.bin", shared);
  for (int i = 0; i < kListed; ++i) temp_.WriteFile("common/list/f" + std::to_string(i), "x");
  temp_.WriteFile("first/which.txt", "first");
  temp_.WriteFile("second/which.txt", "second");
  ASSERT_TRUE(MountWith("tree:", temp_.path(), VESKFS_MOUNT_READ_ONLY));
  const std::string first = temp_ / "first";
  const std::string second = temp_ / "second";

  std::vector<TableWork> work(kThreads);
  std::vector<std::string> mounterFailures;
  const int mounts = WhileTheTableChanges(
      [&](int t) { TableWorker(t, shared, work[t]); },
      [&] {
        if (!veskFSMount("flux:", first.c_str(), 0)) mounterFailures.push_back("mount");
        if (!veskFSMount("flux:", second.c_str(), VESKFS_MOUNT_APPEND | VESKFS_MOUNT_CONFINED))
          mounterFailures.push_back("append");
        char names[64];
        const uint32_t listed = veskFSGetMounts(names, sizeof names);
        if (std::string(names, listed < sizeof names ? listed : 0) != "flux:\ntree:\n")
          mounterFailures.push_back("the list of mounts");
        veskFSUnmountPath("flux:");
      });

  for (const std::string& failure : mounterFailures) ADD_FAILURE() << failure;
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& failure : work[t].failures) ADD_FAILURE() << failure;
  }
  EXPECT_GT(mounts, 0);
}

// One archive mounted once, read by every thread at once: each stub has its
// own position and decoder over the one archive file the mount holds.
TEST_F(ThreadTest, ThreadsReadOneMountedArchiveAtOnce) {
  const std::string deflated = Pattern(21, kSharedBytes);
  const std::string stored = Pattern(22, 5000);
  temp_.WriteFile("data.zip",
                  MakeZip({{"d/deflated.bin", deflated, true}, {"d/stored.bin", stored}}));
  ASSERT_TRUE(MountWith("zip:", temp_ / "data.zip", 0));
  std::vector<std::vector<std::string>> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        const bool useDeflated = (t + round) % 2 == 0;
        const std::string& expected = useDeflated ? deflated : stored;
        StubPtr stub = OpenStub(useDeflated ? "zip:d/deflated.bin" : "zip:d/stored.bin", 0);
        if (!stub) {
          failures[t].push_back("no stub");
          continue;
        }
        std::string read(expected.size(), '\0');
        if (stub->read(stub->file, &read[0], static_cast<uint32_t>(read.size())) != read.size() ||
            read != expected)
          failures[t].push_back("a whole read");
        // Back to a place inside: decoded again from the start.
        const uint32_t at = static_cast<uint32_t>(expected.size() / 3);
        char chunk[64];
        if (stub->seek(stub->file, static_cast<int32_t>(at), SEEK_SET) != 0 ||
            stub->read(stub->file, chunk, sizeof chunk) != sizeof chunk ||
            std::string(chunk, sizeof chunk) != expected.substr(at, sizeof chunk))
          failures[t].push_back("a read after a seek back");
        bool opened = false;
        if (ListVeskPath("zip:d/", &opened).size() != 2 || !opened)
          failures[t].push_back("the listing");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& failure : failures[t])
      ADD_FAILURE() << "thread " << t << ": " << failure;
  }
}

// Wrong-case names read by every thread at once through one case-insensitive
// mount whose directories have settled times: the threads read, keep and
// recall the root's listings together, while one of them adds and removes a
// file in a directory the others look into, which makes its listing stale
// again and again. Every stable name reads right throughout, and the file
// that comes and goes is either missing or read whole.
TEST_F(ThreadTest, ThreadsShareTheListingsOfACaseInsensitiveMount) {
  constexpr int kDirs = 4;
  for (int d = 0; d < kDirs; ++d) {
    for (int f = 0; f < 20; ++f) {
      const std::string name = "data/Dir" + std::to_string(d) + "/File" + std::to_string(f);
      temp_.WriteFile(name + ".Txt", name);
    }
  }
  const int64_t settled = SecondsNow() - 3600;
  ASSERT_TRUE(SetModifiedTime(temp_ / "data", settled));
  for (int d = 0; d < kDirs; ++d)
    ASSERT_TRUE(SetModifiedTime(temp_ / ("data/Dir" + std::to_string(d)), settled));
  ASSERT_TRUE(MountWith("ci:", temp_ / "data", VESKFS_MOUNT_CASE_INSENSITIVE));
  std::vector<std::vector<std::string>> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 30; ++round) {
        if (t == 0) {  // the changer
          const std::string made = temp_ / "data/Dir1/Comes.Txt";
          if (round % 2 == 0) {  // whole when it appears: written aside, then moved in
            temp_.WriteFile("aside/Comes.Txt", "comes");
            std::rename((temp_ / "aside/Comes.Txt").c_str(), made.c_str());
          } else {
            std::remove(made.c_str());
          }
          continue;
        }
        const int d = (t + round) % kDirs;
        const int f = (t * 7 + round) % 20;
        const std::string name = "data/Dir" + std::to_string(d) + "/File" + std::to_string(f);
        std::string lower = "ci:dir" + std::to_string(d) + "/FILE" + std::to_string(f) + ".TXT";
        if (ReadThroughStub(lower) != name) failures[t].push_back(lower);
        const std::string comes = ReadThroughStub("ci:DIR1/comes.txt");
        if (comes != "comes" && comes != "(none)") failures[t].push_back("comes: " + comes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& failure : failures[t])
      ADD_FAILURE() << "thread " << t << ": " << failure;
  }
  veskFSUnmountPath("ci:");
}

// A mod put in front of a name and taken out again, over and over, while
// workers read through the name: each read sees the base or the mod whole,
// the root named for it is one of the two, and a root mounted at a point
// beside them is always there.
TEST_F(ThreadTest, RootsComeAndGoInFrontWhileWorkersRead) {
  temp_.WriteFile("base/same.txt", "base");
  temp_.WriteFile("mod/same.txt", "mod!");
  temp_.WriteFile("hd/wall.png", "hd");
  const std::string base = temp_ / "base";
  const std::string mod = temp_ / "mod";
  const std::string hd = temp_ / "hd";
  ASSERT_TRUE(MountWith("app:", base, 0));
  ASSERT_TRUE(MountWith("app:textures/hd/", hd, VESKFS_MOUNT_APPEND));

  const auto which = [](const char* path) {
    char root[512];
    const uint32_t length = veskFSWhichRoot(path, root, sizeof root);
    return std::string(root, length < sizeof root ? length : 0);
  };
  std::vector<std::vector<std::string>> failures(kThreads);
  std::vector<std::string> mounterFailures;
  const int rounds = WhileTheTableChanges(
      [&](int t) {
        for (int round = 0; round < 50 && failures[t].empty(); ++round) {
          const std::string content = ReadThroughStub("app:same.txt");
          if (content != "base" && content != "mod!") failures[t].push_back("read " + content);
          const std::string from = which("app:same.txt");
          if (from != base && from != mod) failures[t].push_back("which root: " + from);
          if (which("app:textures/hd/wall.png") != hd) failures[t].push_back("the root at a point");
        }
      },
      [&] {
        if (!veskFSMount("app:", mod.c_str(), VESKFS_MOUNT_PREPEND))
          mounterFailures.push_back("put in front");
        if (!veskFSUnmountRoot("app:", mod.c_str())) mounterFailures.push_back("taken out");
      });

  for (const std::string& failure : mounterFailures) ADD_FAILURE() << failure;
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& failure : failures[t]) ADD_FAILURE() << failure;
  }
  EXPECT_GT(rounds, 0);
}

}  // namespace
}  // namespace veskfs::test
