// The library's cost above the C runtime and the OS.
//
// Seven workloads, each run three ways on one fixture: through the library's
// public header, with plain stdio/POSIX calls doing the same work, and with
// PhysicsFS (default settings). After the timed runs every case runs once more
// outside Google Benchmark to count its heap allocations; that pass also marks
// its start and end with a failing write(-1, "veskfs-bench begin ...") so that
// a system call trace of it (bench/run uses strace) can be cut per case.
//
//   veskfs_bench [--fixture=DIR] [--count-only] [benchmark options]
//
// Without --fixture the fixture is made in a new temporary directory and
// removed at the end. With --fixture it is made in DIR unless DIR already holds
// one, and left there. --count-only skips the timed runs. Google Benchmark's
// own report goes to stderr; stdout gets the table.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <physfs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <veskfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "count_alloc.h"

namespace {

namespace fs = std::filesystem;

// Fixture sizes.
constexpr int kSubdirs = 50;
constexpr int kFilesPerSubdir = 100;  // 5,000 small files
constexpr size_t kSmallBytes = 4096;
constexpr uint64_t kBigBytes = 256ull << 20;
constexpr long kManyEntries = 100000;  // one in a thousand a directory
constexpr long kManyDirs = kManyEntries / 1000;
constexpr long kExistTests = 100000;
constexpr long kTranslations = 1000000;
constexpr char kFixtureMark[] = ".veskfs-bench-fixture";
constexpr char kFixtureVersion[] = "veskfs-bench fixture 1\n";

// Everything the cases read; paths use '/' and directories end in '/'.
struct Fixture {
  std::string root;
  std::string small;               // kSubdirs directories of kFilesPerSubdir files of kSmallBytes
  std::string many;                // kManyEntries entries
  std::string out;                 // W3 writes here
  std::string big;                 // the kBigBytes file
  std::string mountPath;           // small without its trailing '/'
  std::vector<std::string> names;  // "dNN/fNNN.dat", relative to small
  std::vector<std::string> fullNames;   // small + name
  std::vector<std::string> veskNames;   // "app:" + name
  std::vector<std::string> probes;      // W4: a present name, a missing one, in turn
  std::vector<std::string> fullProbes;  // small + probe
};
Fixture gFix;

alignas(64) unsigned char gBuffer[64 * 1024];

// --- the fixture ------------------------------------------------------------

bool WriteFile(const std::string& path, uint64_t bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  for (uint64_t done = 0; ok && done < bytes;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof gBuffer, bytes - done));
    ok = std::fwrite(gBuffer, 1, n, file) == n;
    done += n;
  }
  return std::fclose(file) == 0 && ok;
}

void DescribeFixture(const std::string& root) {
  gFix.root = root;
  gFix.small = root + "small/";
  gFix.many = root + "many/";
  gFix.out = root + "out/";
  gFix.big = root + "big.bin";
  gFix.mountPath = root + "small";
  char name[32];
  for (int d = 0; d < kSubdirs; ++d) {
    for (int f = 0; f < kFilesPerSubdir; ++f) {
      std::snprintf(name, sizeof name, "d%02d/f%03d.dat", d, f);
      gFix.names.emplace_back(name);
      gFix.fullNames.push_back(gFix.small + name);
      gFix.veskNames.push_back(std::string("app:") + name);
      gFix.probes.emplace_back(name);
      std::snprintf(name, sizeof name, "d%02d/g%03d.dat", d, f);
      gFix.probes.emplace_back(name);
    }
  }
  for (const std::string& probe : gFix.probes) gFix.fullProbes.push_back(gFix.small + probe);
}

bool HasRoom(const std::string& dir) {
  struct statvfs vfs;
  if (::statvfs(dir.c_str(), &vfs) != 0) return true;  // cannot tell: let the writes say
  const uint64_t bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  const uint64_t needed = 2 * kBigBytes + (64ull << 20);  // big.bin, one W3 output, the rest
  if (bytes < needed) {
    std::fprintf(stderr, "%s: %" PRIu64 " MiB free, the fixture needs %" PRIu64 " MiB\n",
                 dir.c_str(), bytes >> 20, needed >> 20);
    return false;
  }
  if (vfs.f_favail != 0 && vfs.f_favail < static_cast<fsfilcnt_t>(kManyEntries + 10000)) {
    std::fprintf(stderr, "%s: too few free inodes for the fixture\n", dir.c_str());
    return false;
  }
  return true;
}

bool MakeFixture(const std::string& root) {
  std::error_code error;
  const std::string mark = root + kFixtureMark;
  if (std::FILE* file = std::fopen(mark.c_str(), "rb")) {
    char line[64] = {};
    const bool same =
        std::fgets(line, sizeof line, file) != nullptr && std::strcmp(line, kFixtureVersion) == 0;
    std::fclose(file);
    if (same) return true;
  }
  if (!HasRoom(root)) return false;
  std::fprintf(stderr, "making the fixture in %s\n", root.c_str());
  for (size_t i = 0; i < sizeof gBuffer; ++i) gBuffer[i] = static_cast<unsigned char>(i * 7 + 1);
  fs::create_directories(gFix.out, error);
  fs::create_directories(gFix.many, error);
  for (int d = 0; d < kSubdirs; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "d%02d", d);
    fs::create_directories(gFix.small + name, error);
  }
  for (const std::string& path : gFix.fullNames)
    if (!WriteFile(path, kSmallBytes)) return false;
  if (!WriteFile(gFix.big, kBigBytes)) return false;
  char name[32];
  for (long i = 0; i < kManyEntries; ++i) {
    if (i % 1000 == 0) {
      std::snprintf(name, sizeof name, "dir-%07ld", i);
      if (::mkdir((gFix.many + name).c_str(), 0777) != 0 && errno != EEXIST) return false;
      continue;
    }
    std::snprintf(name, sizeof name, "entry-%07ld.dat", i);
    const int fd = ::open((gFix.many + name).c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    ::close(fd);
  }
  return WriteFile(mark, 0) && [&] {
    std::FILE* file = std::fopen(mark.c_str(), "wb");
    if (file == nullptr) return false;
    std::fputs(kFixtureVersion, file);
    return std::fclose(file) == 0;
  }();
}

// --- cases --------------------------------------------------------------------

enum Way { kLib, kLibc, kPhysfs, kWays };
const char* const kWayNames[kWays] = {"veskfs", "libc", "physfs"};

// One way of one workload, set up and ready. Batch runs the workload once and
// returns how many of its operations did what they should.
class Runner {
 public:
  virtual ~Runner() = default;
  virtual uint64_t Batch() = 0;
};

template <typename BatchFn, typename EndFn>
class FnRunner final : public Runner {
 public:
  FnRunner(BatchFn batch, EndFn end) : batch_(std::move(batch)), end_(std::move(end)) {}
  ~FnRunner() override { end_(); }
  uint64_t Batch() override { return batch_(); }

 private:
  BatchFn batch_;
  EndFn end_;
};

template <typename BatchFn, typename EndFn>
std::unique_ptr<Runner> MakeRunner(BatchFn batch, EndFn end) {
  return std::make_unique<FnRunner<BatchFn, EndFn>>(std::move(batch), std::move(end));
}
template <typename BatchFn>
std::unique_ptr<Runner> MakeRunner(BatchFn batch) {
  return MakeRunner(std::move(batch), [] {});
}

struct Case {
  std::string id;    // "W1"; rows of the table
  std::string tag;   // tells apart rows of one workload ("64k", "4k")
  std::string what;  // the workload, for the table
  std::string unit;  // what one operation is
  Way way;
  uint64_t ops;  // operations per batch
  std::function<std::unique_ptr<Runner>()> make;
  double target;  // bound on veskfs/libc; 0 for none
};

std::vector<Case> gCases;

void Add(const std::string& id, const std::string& tag, const std::string& what,
         const std::string& unit, double target, uint64_t ops,
         std::function<std::unique_ptr<Runner>()> lib,
         std::function<std::unique_ptr<Runner>()> libc,
         std::function<std::unique_ptr<Runner>()> physfs) {
  std::function<std::unique_ptr<Runner>()> makers[kWays] = {lib, libc, physfs};
  for (int way = 0; way < kWays; ++way)
    if (makers[way]) gCases.push_back({id, tag, what, unit, Way(way), ops, makers[way], target});
}

bool PhysfsMount(const std::string& dir, const char* mountPoint) {
  if (PHYSFS_mount(dir.c_str(), mountPoint, 1) != 0) return true;
  std::fprintf(stderr, "PHYSFS_mount(%s): %s\n", dir.c_str(),
               PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
  return false;
}

// W1 and W6 read one small file whole.
uint64_t ReadSmallLibc() {
  uint64_t ok = 0;
  for (const std::string& path : gFix.fullNames) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) continue;
    ok += std::fread(gBuffer, 1, kSmallBytes, file) == kSmallBytes;
    std::fclose(file);
  }
  return ok;
}

uint64_t ReadSmallPhysfs(const std::string& prefix) {
  uint64_t ok = 0;
  std::string path;
  for (const std::string& name : gFix.names) {
    path.assign(prefix).append(name);
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (file == nullptr) continue;
    ok += PHYSFS_readBytes(file, gBuffer, kSmallBytes) == static_cast<PHYSFS_sint64>(kSmallBytes);
    PHYSFS_close(file);
  }
  return ok;
}

void AddW1() {
  Add(
      "W1", "", "open + read 4 KiB + close, 5,000 files", "file", 1.10, gFix.names.size(),
      [] {
        veskfsDirHandle* dir = veskfsOpenDir(gFix.small.c_str());
        return MakeRunner(
            [dir] {
              uint64_t ok = 0;
              for (const std::string& name : gFix.names) {
                veskfsFileHandle* file = veskfsCreateFileIndir(dir, name.c_str(), 0);
                if (file == nullptr) continue;
                ok += veskfsRead(file, gBuffer, kSmallBytes) == kSmallBytes;
                veskfsCloseFile(file);
              }
              return ok;
            },
            [dir] { veskfsCloseDir(dir); });
      },
      [] { return MakeRunner(ReadSmallLibc); },
      [] {
        const bool mounted = PhysfsMount(gFix.small, nullptr);
        return MakeRunner([mounted] { return mounted ? ReadSmallPhysfs("") : 0; },
                          [mounted] {
                            if (mounted) PHYSFS_unmount(gFix.small.c_str());
                          });
      });
}

void AddW2(uint32_t chunk, const char* tag, const char* what) {
  const uint64_t ops = kBigBytes / chunk;
  Add(
      "W2", tag, what, "chunk", 1.02, ops,
      [chunk] {
        veskfsDirHandle* dir = veskfsOpenDir(gFix.root.c_str());
        return MakeRunner(
            [dir, chunk] {
              uint64_t ok = 0;
              veskfsFileHandle* file = veskfsCreateFileIndir(dir, "big.bin", 0);
              if (file == nullptr) return ok;
              while (veskfsRead(file, gBuffer, chunk) == chunk) ++ok;
              veskfsCloseFile(file);
              return ok;
            },
            [dir] { veskfsCloseDir(dir); });
      },
      [chunk] {
        return MakeRunner([chunk] {
          uint64_t ok = 0;
          std::FILE* file = std::fopen(gFix.big.c_str(), "rb");
          if (file == nullptr) return ok;
          while (std::fread(gBuffer, 1, chunk, file) == chunk) ++ok;
          std::fclose(file);
          return ok;
        });
      },
      [chunk] {
        const bool mounted = PhysfsMount(gFix.root, nullptr);
        return MakeRunner(
            [mounted, chunk] {
              uint64_t ok = 0;
              PHYSFS_File* file = mounted ? PHYSFS_openRead("big.bin") : nullptr;
              if (file == nullptr) return ok;
              while (PHYSFS_readBytes(file, gBuffer, chunk) == chunk) ++ok;
              PHYSFS_close(file);
              return ok;
            },
            [mounted] {
              if (mounted) PHYSFS_unmount(gFix.root.c_str());
            });
      });
}

void AddW3() {
  constexpr uint32_t kChunk = 64 * 1024;
  const uint64_t ops = kBigBytes / kChunk;
  Add(
      "W3", "", "sequential write of 256 MiB in 64 KiB chunks", "chunk", 1.02, ops,
      [] {
        veskfsDirHandle* dir = veskfsOpenDir(gFix.out.c_str());
        return MakeRunner(
            [dir] {
              uint64_t ok = 0;
              veskfsFileHandle* file = veskfsCreateFileIndir(dir, "veskfs.bin", 1);
              if (file == nullptr) return ok;
              for (uint64_t i = 0; i < kBigBytes / kChunk; ++i)
                ok += veskfsWrite(file, gBuffer, kChunk) == kChunk;
              veskfsCloseFile(file);
              return ok;
            },
            [dir] {
              veskfsCloseDir(dir);
              std::remove((gFix.out + "veskfs.bin").c_str());
            });
      },
      [] {
        return MakeRunner(
            [] {
              uint64_t ok = 0;
              std::FILE* file = std::fopen((gFix.out + "libc.bin").c_str(), "wb");
              if (file == nullptr) return ok;
              for (uint64_t i = 0; i < kBigBytes / kChunk; ++i)
                ok += std::fwrite(gBuffer, 1, kChunk, file) == kChunk;
              std::fclose(file);
              return ok;
            },
            [] { std::remove((gFix.out + "libc.bin").c_str()); });
      },
      [] {
        const bool ready = PHYSFS_setWriteDir(gFix.out.c_str()) != 0;
        return MakeRunner(
            [ready] {
              uint64_t ok = 0;
              PHYSFS_File* file = ready ? PHYSFS_openWrite("physfs.bin") : nullptr;
              if (file == nullptr) return ok;
              for (uint64_t i = 0; i < kBigBytes / kChunk; ++i)
                ok += PHYSFS_writeBytes(file, gBuffer, kChunk) == kChunk;
              PHYSFS_close(file);
              return ok;
            },
            [] {
              PHYSFS_setWriteDir(nullptr);
              std::remove((gFix.out + "physfs.bin").c_str());
            });
      });
}

// W4: probe i names a present file when i is even.
void AddW4() {
  const size_t probes = gFix.probes.size();
  Add(
      "W4", "", "existence tests, half present", "test", 1.05, kExistTests,
      [probes] {
        veskfsDirHandle* dir = veskfsOpenDir(gFix.small.c_str());
        return MakeRunner(
            [dir, probes] {
              uint64_t ok = 0;
              for (long i = 0; i < kExistTests; ++i) {
                const size_t k = static_cast<size_t>(i) % probes;
                veskfsBool exists = 0;
                veskfsIsFileExist(dir, gFix.probes[k].c_str(), &exists);
                ok += (exists != 0) == (k % 2 == 0);
              }
              return ok;
            },
            [dir] { veskfsCloseDir(dir); });
      },
      [probes] {
        return MakeRunner([probes] {
          uint64_t ok = 0;
          for (long i = 0; i < kExistTests; ++i) {
            const size_t k = static_cast<size_t>(i) % probes;
            struct stat st;
            const bool exists =
                ::stat(gFix.fullProbes[k].c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
            ok += exists == (k % 2 == 0);
          }
          return ok;
        });
      },
      [probes] {
        const bool mounted = PhysfsMount(gFix.small, nullptr);
        return MakeRunner(
            [mounted, probes] {
              uint64_t ok = 0;
              for (long i = 0; mounted && i < kExistTests; ++i) {
                const size_t k = static_cast<size_t>(i) % probes;
                ok += (PHYSFS_exists(gFix.probes[k].c_str()) != 0) == (k % 2 == 0);
              }
              return ok;
            },
            [mounted] {
              if (mounted) PHYSFS_unmount(gFix.small.c_str());
            });
      });
}

// W5 walks return the entries seen, or 0 when the count of directories is off.
uint64_t Walked(uint64_t entries, uint64_t directories) {
  return directories == static_cast<uint64_t>(kManyDirs) ? entries : 0;
}

struct PhysfsWalk {
  std::string path;
  uint64_t entries = 0;
  uint64_t directories = 0;
};

PHYSFS_EnumerateCallbackResult PhysfsEntry(void* data, const char* origdir, const char* fname) {
  auto* walk = static_cast<PhysfsWalk*>(data);
  walk->path.assign(origdir);
  if (!walk->path.empty() && walk->path.back() != '/') walk->path.push_back('/');
  walk->path.append(fname);
  PHYSFS_Stat st;
  if (PHYSFS_stat(walk->path.c_str(), &st) == 0) return PHYSFS_ENUM_ERROR;
  ++walk->entries;
  walk->directories += st.filetype == PHYSFS_FILETYPE_DIRECTORY;
  return PHYSFS_ENUM_OK;
}

bool ReaddirIsDirectory(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  struct stat st;
  return ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void AddW5() {
  Add(
      "W5", "", "walk of 100,000 entries: name and kind", "entry", 1.10, kManyEntries,
      [] {
        return MakeRunner([] {
          uint64_t entries = 0, directories = 0;
          veskfsEnumHandle* e = veskfsCreateEnum(gFix.many.c_str());
          while (veskfsMoveNext(e)) {
            char* name = nullptr;
            if (veskfsGetName(e, &name)) ++entries;
            benchmark::DoNotOptimize(name);
            veskfsFreeName(name);
            directories += veskfsIsDirectory(e);
          }
          veskfsCloseEnum(e);
          return Walked(entries, directories);
        });
      },
      [] {
        return MakeRunner([] {
          uint64_t entries = 0, directories = 0;
          DIR* dir = ::opendir(gFix.many.c_str());
          if (dir == nullptr) return entries;
          while (const dirent* entry = ::readdir(dir)) {
            if (IsDotOrDotDot(entry->d_name)) continue;
            benchmark::DoNotOptimize(std::strlen(entry->d_name));
            ++entries;
            directories += ReaddirIsDirectory(dir, entry);
          }
          ::closedir(dir);
          return Walked(entries, directories);
        });
      },
      [] {
        const bool mounted = PhysfsMount(gFix.many, nullptr);
        return MakeRunner(
            [mounted] {
              PhysfsWalk walk;
              if (!mounted || PHYSFS_enumerate("/", PhysfsEntry, &walk) == 0) return uint64_t{0};
              return Walked(walk.entries, walk.directories);
            },
            [mounted] {
              if (mounted) PHYSFS_unmount(gFix.many.c_str());
            });
      });

  // Beside the table's row: full names inside a directory handle on the
  // parent (how a tree walk reaches a subdirectory), and what an enumerator
  // would pay with a stat per entry.
  Add(
      "W5+", "", "walk with full names, in a directory handle", "entry", 0, kManyEntries,
      [] {
        veskfsDirHandle* dir = veskfsOpenDir(gFix.root.c_str());
        return MakeRunner(
            [dir] {
              uint64_t entries = 0, directories = 0;
              veskfsEnumHandle* e = veskfsCreateEnumIndir(dir, "many/");
              while (veskfsMoveNext(e)) {
                char* name = nullptr;
                if (veskfsGetFullName(e, &name)) ++entries;
                directories += name != nullptr && name[std::strlen(name) - 1] == '/';
                veskfsFreeName(name);
              }
              veskfsCloseEnum(e);
              return Walked(entries, directories);
            },
            [dir] { veskfsCloseDir(dir); });
      },
      [] {
        return MakeRunner([] {
          uint64_t entries = 0, directories = 0;
          DIR* dir = ::opendir(gFix.many.c_str());
          if (dir == nullptr) return entries;
          while (const dirent* entry = ::readdir(dir)) {
            if (IsDotOrDotDot(entry->d_name)) continue;
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) continue;
            ++entries;
            directories += S_ISDIR(st.st_mode);
          }
          ::closedir(dir);
          return Walked(entries, directories);
        });
      },
      nullptr);
}

void AddW6() {
  Add(
      "W6", "", "stub: open + read 4 KiB + delete, 5,000 files", "file", 1.10, gFix.names.size(),
      [] {
        veskFSMountPath("app:", gFix.mountPath.c_str());
        return MakeRunner(
            [] {
              uint64_t ok = 0;
              for (const std::string& path : gFix.veskNames) {
                StreamStub* stub = veskFSCreateStub(path.c_str(), 0);
                if (stub == nullptr) continue;
                ok += stub->read(stub->file, gBuffer, kSmallBytes) == kSmallBytes;
                veskFSDeleteStub(stub);
              }
              return ok;
            },
            [] { veskFSUnmountPath("app:"); });
      },
      [] { return MakeRunner(ReadSmallLibc); },
      [] {
        const bool mounted = PhysfsMount(gFix.small, "app");
        return MakeRunner([mounted] { return mounted ? ReadSmallPhysfs("app/") : 0; },
                          [mounted] {
                            if (mounted) PHYSFS_unmount(gFix.small.c_str());
                          });
      });
}

void AddW7() {
  const size_t names = gFix.names.size();
  Add(
      "W7", "", "vesk path to system path, 1,000,000 times", "path", 2.0, kTranslations,
      [names] {
        veskFSMountPath("app:", gFix.mountPath.c_str());
        return MakeRunner(
            [names] {
              uint64_t ok = 0;
              char buffer[512];
              for (long i = 0; i < kTranslations; ++i) {
                const std::string& path = gFix.veskNames[static_cast<size_t>(i) % names];
                const uint32_t n = veskFSVeskToSyspath(path.c_str(), buffer, sizeof buffer);
                ok += n > 0 && n < sizeof buffer;
                benchmark::DoNotOptimize(buffer);
              }
              return ok;
            },
            [] { veskFSUnmountPath("app:"); });
      },
      [names] {
        return MakeRunner([names] {
          uint64_t ok = 0;
          char buffer[512];
          const char* const mount = gFix.mountPath.c_str();
          for (long i = 0; i < kTranslations; ++i) {
            const std::string& rest = gFix.names[static_cast<size_t>(i) % names];
            const int n = std::snprintf(buffer, sizeof buffer, "%s/%s", mount, rest.c_str());
            ok += n > 0 && static_cast<size_t>(n) < sizeof buffer;
            benchmark::DoNotOptimize(buffer);
          }
          return ok;
        });
      },
      nullptr);
}

// W8: stubs opened through a case-insensitive mount, spelt as on disk (which
// must cost what W6 costs) and with every letter's case turned (each component
// misses and costs a listing of its directory: the top's 50 entries, then the
// 100 of one subdirectory). Against fopen of the exact path.
void AddW8(bool turned, const char* tag, const char* what) {
  Add(
      "W8", tag, what, "file", 0, gFix.names.size(),
      [turned] {
        veskFSMount("app:", gFix.mountPath.c_str(), VESKFS_MOUNT_CASE_INSENSITIVE);
        auto paths = std::make_shared<std::vector<std::string>>();
        for (const std::string& name : gFix.names) {
          std::string path = "app:" + name;
          if (turned) {
            for (size_t i = 4; i < path.size(); ++i)
              path[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[i])));
          }
          paths->push_back(path);
        }
        return MakeRunner(
            [paths] {
              uint64_t ok = 0;
              for (const std::string& path : *paths) {
                StreamStub* stub = veskFSCreateStub(path.c_str(), 0);
                if (stub == nullptr) continue;
                ok += stub->read(stub->file, gBuffer, kSmallBytes) == kSmallBytes;
                veskFSDeleteStub(stub);
              }
              return ok;
            },
            [] { veskFSUnmountPath("app:"); });
      },
      [] { return MakeRunner(ReadSmallLibc); }, nullptr);
}

// Both ways of W7 must give the same text, or the row compares nothing.
bool TranslationsAgree() {
  veskFSMountPath("app:", gFix.mountPath.c_str());
  char ours[512] = {};
  char theirs[512] = {};
  veskFSVeskToSyspath(gFix.veskNames[0].c_str(), ours, sizeof ours);
  veskFSUnmountPath("app:");
  std::snprintf(theirs, sizeof theirs, "%s/%s", gFix.mountPath.c_str(), gFix.names[0].c_str());
  if (std::strcmp(ours, theirs) == 0) return true;
  std::fprintf(stderr, "W7: the library gives \"%s\", the baseline \"%s\"\n", ours, theirs);
  return false;
}

std::string RowName(const Case& c) {
  return c.tag.empty() ? c.id : c.id + "-" + c.tag;
}

std::string CaseName(const Case& c) {
  return RowName(c) + "/" + kWayNames[c.way];
}

// --- measuring ----------------------------------------------------------------

struct Result {
  std::vector<double> nsPerBatch;  // one per repetition
  double medianAggregate = 0;      // when only aggregates were reported
  std::string error;
  double allocsPerOp = -1;
  uint64_t countedOk = 0;
};
std::map<std::string, Result> gResults;

class Collector : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      Result& result = gResults[run.run_name.function_name];
      if (run.error_occurred) {
        result.error = run.error_message;
        continue;
      }
      const double ns =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      if (run.run_type == Run::RT_Iteration)
        result.nsPerBatch.push_back(ns);
      else if (run.aggregate_name == "median")
        result.medianAggregate = ns;
    }
  }
};

void RegisterTimed() {
  for (const Case& c : gCases) {
    benchmark::RegisterBenchmark(CaseName(c).c_str(),
                                 [&c](benchmark::State& state) {
                                   std::unique_ptr<Runner> runner = c.make();
                                   for (auto _ : state) {
                                     if (runner->Batch() != c.ops) {
                                       state.SkipWithError("an operation failed");
                                       break;
                                     }
                                   }
                                   state.counters["ops"] = static_cast<double>(c.ops);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

// The marker a system call trace is cut at: a write that fails at once.
void Mark(const char* edge, const Case& c) {
  char text[128];
  const int n = std::snprintf(text, sizeof text, "veskfs-bench %s %s %" PRIu64, edge,
                              CaseName(c).c_str(), c.ops);
  if (n > 0) static_cast<void>(::syscall(SYS_write, -1, text, static_cast<size_t>(n)));
}

// The cases that --benchmark_filter selects, as Google Benchmark reads it (a
// leading '-' selects the others).
bool Selected(const Case& c, const std::string& filter) {
  if (filter.empty() || filter == "all" || filter == ".") return true;
  const bool negated = filter[0] == '-';
  const std::regex pattern(negated ? filter.substr(1) : filter, std::regex::extended);
  return std::regex_search(CaseName(c), pattern) != negated;
}

void CountPass(const std::string& filter) {
  for (const Case& c : gCases) {
    if (!Selected(c, filter)) continue;
    std::unique_ptr<Runner> runner = c.make();
    Mark("begin", c);
    const unsigned long long before = BenchAllocations();
    const uint64_t ok = runner->Batch();
    const unsigned long long after = BenchAllocations();
    Mark("end", c);
    Result& result = gResults[CaseName(c)];
    result.allocsPerOp = static_cast<double>(after - before) / static_cast<double>(c.ops);
    result.countedOk = ok;
    if (ok != c.ops && result.error.empty()) result.error = "an operation failed";
  }
}

// --- the table ----------------------------------------------------------------

// The best repetition: on a shared machine other work only ever adds time.
double NsPerOp(const Case* c) {
  if (c == nullptr) return 0;
  const Result& r = gResults[CaseName(*c)];
  if (!r.error.empty()) return 0;
  double batch = r.medianAggregate;
  if (!r.nsPerBatch.empty()) batch = *std::min_element(r.nsPerBatch.begin(), r.nsPerBatch.end());
  return batch / static_cast<double>(c->ops);
}

std::string Time(double ns) {
  char text[32];
  if (ns <= 0)
    std::snprintf(text, sizeof text, "-");
  else if (ns < 1e3)
    std::snprintf(text, sizeof text, "%.1f ns", ns);
  else if (ns < 1e6)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  return text;
}

std::string Ratio(double a, double b) {
  char text[32];
  if (a <= 0 || b <= 0) return "-";
  std::snprintf(text, sizeof text, "%.3f", a / b);
  return text;
}

std::string Allocs(const Case* c) {
  if (c == nullptr) return "-";
  const Result& r = gResults[CaseName(*c)];
  if (r.allocsPerOp < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", r.allocsPerOp);
  return text;
}

void PrintTable(bool timed, const std::string& filter) {
  std::vector<std::string> rows;
  for (const Case& c : gCases)
    if (Selected(c, filter) && std::find(rows.begin(), rows.end(), RowName(c)) == rows.end())
      rows.push_back(RowName(c));
  std::printf("%-7s %-46s %-6s %10s %10s %10s %8s %8s %7s %6s  %s\n", "", "workload", "op",
              "veskfs", "libc", "physfs", "v/libc", "v/physfs", "target", "met",
              "allocs/op v libc physfs");
  std::vector<std::string> errors;
  for (const std::string& row : rows) {
    const Case* ways[kWays] = {};
    for (const Case& c : gCases)
      if (RowName(c) == row && Selected(c, filter)) ways[c.way] = &c;
    const Case& any = *(ways[kLib] ? ways[kLib] : ways[kLibc] ? ways[kLibc] : ways[kPhysfs]);
    double ns[kWays];
    for (int w = 0; w < kWays; ++w) {
      ns[w] = timed ? NsPerOp(ways[w]) : 0;
      if (ways[w] != nullptr && !gResults[CaseName(*ways[w])].error.empty())
        errors.push_back(CaseName(*ways[w]) + ": " + gResults[CaseName(*ways[w])].error);
    }
    std::string target = "-", met = "-";
    if (any.target > 0) {
      char text[16];
      std::snprintf(text, sizeof text, "<=%.2f", any.target);
      target = text;
      if (ns[kLib] > 0 && ns[kLibc] > 0) {
        const bool libcMet = ns[kLib] / ns[kLibc] <= any.target;
        const bool physfsMet = ns[kPhysfs] <= 0 || ns[kLib] < ns[kPhysfs];
        met = libcMet && physfsMet ? "yes" : "NO";
      }
    }
    std::printf("%-7s %-46s %-6s %10s %10s %10s %8s %8s %7s %6s  %s %s %s\n", row.c_str(),
                any.what.c_str(), any.unit.c_str(), Time(ns[kLib]).c_str(), Time(ns[kLibc]).c_str(),
                Time(ns[kPhysfs]).c_str(), Ratio(ns[kLib], ns[kLibc]).c_str(),
                Ratio(ns[kLib], ns[kPhysfs]).c_str(), target.c_str(), met.c_str(),
                Allocs(ways[kLib]).c_str(), Allocs(ways[kLibc]).c_str(),
                Allocs(ways[kPhysfs]).c_str());
  }
  std::printf(
      "\nTimes per operation, the best of the repetitions. met: veskfs/libc within the target\n"
      "and veskfs faster than PhysicsFS. allocs/op: heap allocations (malloc, calloc,\n"
      "realloc) of the whole process per operation, counted in one batch outside the timed\n"
      "runs. W5+: the library with full names in a directory handle; libc with a stat per\n"
      "entry.\n");
  for (const std::string& error : errors) std::printf("error: %s\n", error.c_str());
}

std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string given;
  std::string filter;
  bool countOnly = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = argv[i] + 19;
    if (std::strncmp(argv[i], "--fixture=", 10) == 0)
      given = argv[i] + 10;
    else if (std::strcmp(argv[i], "--count-only") == 0)
      countOnly = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  std::string made;
  if (given.empty()) {
    std::string pattern = (fs::temp_directory_path() / "veskfs-bench-XXXXXX").string();
    if (::mkdtemp(&pattern[0]) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    made = given = pattern;
  } else {
    std::error_code error;
    fs::create_directories(given, error);
  }
  const std::string root = Slashed(fs::absolute(given).string());
  DescribeFixture(root);
  int status = 0;
  if (!MakeFixture(root) || !TranslationsAgree()) {
    std::fprintf(stderr, "cannot make the fixture in %s\n", root.c_str());
    status = 1;
  } else if (PHYSFS_init(argv[0]) == 0) {
    std::fprintf(stderr, "PHYSFS_init: %s\n", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    status = 1;
  } else {
    AddW1();
    AddW2(64 * 1024, "64k", "sequential read of 256 MiB in 64 KiB chunks");
    AddW2(4 * 1024, "4k", "sequential read of 256 MiB in 4 KiB chunks");
    AddW3();
    AddW4();
    AddW5();
    AddW6();
    AddW7();
    AddW8(false, "exact", "stub through a case-insensitive mount, spelt as on disk, 5,000 files");
    AddW8(true, "miss", "stub through a case-insensitive mount, every case turned, 5,000 files");
    if (!countOnly) {
      RegisterTimed();
      Collector collector(::isatty(2) ? benchmark::ConsoleReporter::OO_ColorTabular
                                      : benchmark::ConsoleReporter::OO_Tabular);
      collector.SetOutputStream(&std::cerr);
      collector.SetErrorStream(&std::cerr);
      benchmark::RunSpecifiedBenchmarks(&collector);
    }
    CountPass(filter);
    PrintTable(!countOnly, filter);
    PHYSFS_deinit();
  }
  benchmark::Shutdown();
  if (!made.empty()) {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  }
  return status;
}
