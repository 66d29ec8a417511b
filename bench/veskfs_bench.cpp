// The library's cost above the C runtime and the OS.
//
// Seven workloads on one fixture, each done through the library's public
// header and by its baselines: plain stdio/POSIX calls doing the same work and
// PhysicsFS (default settings). Every repetition times the ways of a row back
// to back and keeps their ratio (bench/paired.h); the table gives the median of
// those ratios against the targets. After the timed runs every way runs once
// more to count its heap allocations; that pass also marks its start and end
// with a failing write(-1, "veskfs-bench begin ...") so that a system call
// trace of it (bench/run uses strace) can be cut per way.
//
//   veskfs_bench [--fixture=DIR] [--count-only] [--filter=REGEX]
//                [--repetitions=N] [--min-time=SECONDS]
//                [--library=NEW.so --against=OLD.so]
//
// Without --fixture the fixture is made in a new temporary directory and
// removed at the end. With --fixture it is made in DIR unless DIR already holds
// one, and left there. --count-only skips the timed runs. --library and
// --against run every row with two builds of the library against each other
// instead of the baselines, each loaded in a namespace of its own
// (bench/library.h, bench/compare); the table gives new/old. Progress goes to
// stderr; stdout gets the tables.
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
#include "library.h"
#include "library_ways.h"
#include "paired.h"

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

// --- rows ---------------------------------------------------------------------

using bench::MakeFn;
using bench::MakeRunner;
using bench::Row;
using bench::Way;

std::vector<Row> gRows;

bench::Builds gBuilds;

// A row: the library's way, then the baselines (bench::Builds::Ways).
void Add(const std::string& id, const std::string& what, const std::string& unit, uint64_t ops,
         const bench::LibraryWay& library, std::vector<Way> baselines) {
  bench::AddRow(gRows, id, what, unit, ops, gBuilds.Ways(library, std::move(baselines)));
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

// What the interface makes any implementation do beside the OS call: the host
// names an entry inside a directory by NUL-terminated text that may hold '\\'
// separators, so the text is measured and scanned, and the full path is joined
// from the directory and the name for every call (here on the stack).
struct JoinedPath {
  char text[1024];
  const char* Join(const std::string& directory, const char* name) {
    const size_t length = std::strlen(name);
    if (std::memchr(name, '\\', length) != nullptr || directory.size() + length >= sizeof text)
      return nullptr;  // the fixture's names have none and fit
    std::memcpy(text, directory.data(), directory.size());
    std::memcpy(text + directory.size(), name, length + 1);
    return text;
  }
};

// W1's and W6's floors: libc on a path joined for each call; with handle, also
// the one allocation any implementation needs for the handle it gives the host
// (kept from being optimised away).
struct HostHandle {
  std::FILE* file;
  uint64_t position;
  int32_t flags;
};

// How much of the library's way a libc way copies: the path joined per file;
// also a handle per file; also the rest of what the library does per file
// today (a second object for the open file beside the handle, a look at what
// was opened, and a buffer of glibc's size handed to the stream and freed
// after fclose). The last one is no floor of the interface, only of the way
// the library is built.
enum class Joined { kPath, kHandle, kLikeTheLibrary };

struct OpenFileRecord {
  std::FILE* file;
  char* buffer;
  uint64_t size;
};

uint64_t ReadSmallLibcJoined(Joined what) {
  uint64_t ok = 0;
  JoinedPath joined;
  for (const std::string& name : gFix.names) {
    const char* path = joined.Join(gFix.small, name.c_str());
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) continue;
    HostHandle* made = what != Joined::kPath ? new HostHandle{file, 0, 0} : nullptr;
    asm volatile("" : : "r"(made) : "memory");
    OpenFileRecord* record = nullptr;
    if (what == Joined::kLikeTheLibrary) {
      struct stat st;
      if (::fstat(::fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) std::abort();
      const size_t size = st.st_blksize > 0 && st.st_blksize < BUFSIZ
                              ? static_cast<size_t>(st.st_blksize)
                              : static_cast<size_t>(BUFSIZ);
      record = new OpenFileRecord{file, static_cast<char*>(std::malloc(size)), 0};
      if (record->buffer == nullptr || std::setvbuf(file, record->buffer, _IOFBF, size) != 0)
        std::abort();
    }
    ok += std::fread(gBuffer, 1, kSmallBytes, file) == kSmallBytes;
    std::fclose(file);
    if (record != nullptr) std::free(record->buffer);
    delete record;
    delete made;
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
  Add("W1", "open + read 4 KiB + close, 5,000 files", "file", gFix.names.size(),
      bench::FilesReadInDir(gFix.small, gFix.names, gBuffer, kSmallBytes),
      {{"libc", [] { return MakeRunner(ReadSmallLibc); }, 0.90},
       // (floors) the path joined from the directory and the name per file;
       // and a handle allocated per file; and what the library does per file as
       // it is built.
       {"libc+join", [] { return MakeRunner([] { return ReadSmallLibcJoined(Joined::kPath); }); }},
       {"libc+join+new",
        [] { return MakeRunner([] { return ReadSmallLibcJoined(Joined::kHandle); }); }},
       {"libc+lib-like",
        [] { return MakeRunner([] { return ReadSmallLibcJoined(Joined::kLikeTheLibrary); }); }},
       {"physfs", [] {
          const bool mounted = PhysfsMount(gFix.small, nullptr);
          return MakeRunner([mounted] { return mounted ? ReadSmallPhysfs("") : 0; },
                            [mounted] {
                              if (mounted) PHYSFS_unmount(gFix.small.c_str());
                            });
        }}});
}

void AddW2(const char* id, uint32_t chunk, const char* what, double libcTarget,
           double physfsTarget) {
  Add(id, what, "chunk", kBigBytes / chunk,
      [chunk](const bench::Library& lib) -> MakeFn {
        return [&lib, chunk] {
          veskfsDirHandle* dir = lib.veskfsOpenDir(gFix.root.c_str());
          return MakeRunner(
              [&lib, dir, chunk] {
                uint64_t ok = 0;
                veskfsFileHandle* file = lib.veskfsCreateFileIndir(dir, "big.bin", 0);
                if (file == nullptr) return ok;
                while (lib.veskfsRead(file, gBuffer, chunk) == chunk) ++ok;
                lib.veskfsCloseFile(file);
                return ok;
              },
              [&lib, dir] { lib.veskfsCloseDir(dir); });
        };
      },
      {{"libc",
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
        libcTarget},
       // (floor) the system call alone, one read(2) per chunk: what any way
       // that hands the bytes to the caller's buffer must make.
       {"read(2)",
        [chunk] {
          return MakeRunner([chunk] {
            uint64_t ok = 0;
            const int fd = ::open(gFix.big.c_str(), O_RDONLY);
            if (fd < 0) return ok;
            while (::read(fd, gBuffer, chunk) == static_cast<ssize_t>(chunk)) ++ok;
            ::close(fd);
            return ok;
          });
        }},
       {"physfs",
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
        },
        physfsTarget}});
}

// W2r: small reads at scattered places of the big file, a seek before each
// (the access a larger stream buffer could make slower).
constexpr long kRandomReads = 20000;
constexpr uint32_t kRandomReadBytes = 512;

int32_t RandomOffset(long i) {
  // A fixed scatter over the first 2 GiB of offsets, folded into the file.
  const uint64_t spread = (static_cast<uint64_t>(i) * 2654435761u) % (kBigBytes - kRandomReadBytes);
  return static_cast<int32_t>(spread);
}

void AddW2r() {
  Add("W2r", "seek + read 512 bytes at 20,000 scattered places", "read", kRandomReads,
      [](const bench::Library& lib) -> MakeFn {
        return [&lib] {
          veskfsDirHandle* dir = lib.veskfsOpenDir(gFix.root.c_str());
          veskfsFileHandle* file = lib.veskfsCreateFileIndir(dir, "big.bin", 0);
          return MakeRunner(
              [&lib, file] {
                uint64_t ok = 0;
                for (long i = 0; file != nullptr && i < kRandomReads; ++i) {
                  lib.veskfsSeek(file, RandomOffset(i), SEEK_SET);
                  ok += lib.veskfsRead(file, gBuffer, kRandomReadBytes) == kRandomReadBytes;
                }
                return ok;
              },
              [&lib, dir, file] {
                lib.veskfsCloseFile(file);
                lib.veskfsCloseDir(dir);
              });
        };
      },
      {{"libc",
        [] {
          std::FILE* file = std::fopen(gFix.big.c_str(), "rb");
          return MakeRunner(
              [file] {
                uint64_t ok = 0;
                for (long i = 0; file != nullptr && i < kRandomReads; ++i) {
                  std::fseek(file, RandomOffset(i), SEEK_SET);
                  ok += std::fread(gBuffer, 1, kRandomReadBytes, file) == kRandomReadBytes;
                }
                return ok;
              },
              [file] {
                if (file != nullptr) std::fclose(file);
              });
        },
        1.01}});
}

void AddW3() {
  constexpr uint32_t kChunk = 64 * 1024;
  // Each batch writes a new file: the last one is removed before it, outside
  // the timing. Truncating it instead would make the close of the next batch
  // start the write-back of the whole earlier one (ext4 does so for a file
  // truncated and rewritten), and the batch would measure that.
  const auto remove = [](const char* name) {
    return [path = gFix.out + name] { std::remove(path.c_str()); };
  };
  Add("W3", "sequential write of 256 MiB in 64 KiB chunks", "chunk", kBigBytes / kChunk,
      [remove](const bench::Library& lib) -> MakeFn {
        return [&lib, remove] {
          veskfsDirHandle* dir = lib.veskfsOpenDir(gFix.out.c_str());
          auto drop = remove("veskfs.bin");
          return MakeRunner(
              [&lib, dir] {
                uint64_t ok = 0;
                veskfsFileHandle* file = lib.veskfsCreateFileIndir(dir, "veskfs.bin", 1);
                if (file == nullptr) return ok;
                for (uint64_t i = 0; i < kBigBytes / kChunk; ++i)
                  ok += lib.veskfsWrite(file, gBuffer, kChunk) == kChunk;
                lib.veskfsCloseFile(file);
                return ok;
              },
              [&lib, dir, drop] {
                lib.veskfsCloseDir(dir);
                drop();
              },
              drop);
        };
      },
      {{"libc",
        [remove] {
          auto drop = remove("libc.bin");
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
              drop, drop);
        },
        0.55},
       {"physfs", [remove] {
          const bool ready = PHYSFS_setWriteDir(gFix.out.c_str()) != 0;
          auto drop = remove("physfs.bin");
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
              [drop] {
                PHYSFS_setWriteDir(nullptr);
                drop();
              },
              drop);
        }}});
}

// W4's floors: each probe asked relative to a descriptor of the directory,
// with checked, after a stat of the directory's path compared with the
// descriptor's identity.
uint64_t ProbeAt(size_t probes, bool checked) {
  const int dir = ::open(gFix.small.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  struct stat held;
  uint64_t ok = 0;
  const bool looked = ::fstat(dir, &held) == 0;
  for (long i = 0; looked && i < kExistTests; ++i) {
    const size_t k = static_cast<size_t>(i) % probes;
    struct stat st;
    if (checked && (::stat(gFix.small.c_str(), &st) != 0 || st.st_ino != held.st_ino ||
                    st.st_dev != held.st_dev))
      continue;
    const bool exists = ::fstatat(dir, gFix.probes[k].c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode);
    ok += exists == (k % 2 == 0);
  }
  ::close(dir);
  return ok;
}

// W4: probe i names a present file when i is even.
void AddW4() {
  const size_t probes = gFix.probes.size();
  Add("W4", "existence tests, half present", "test", kExistTests,
      [probes](const bench::Library& lib) -> MakeFn {
        return [&lib, probes] {
          veskfsDirHandle* dir = lib.veskfsOpenDir(gFix.small.c_str());
          return MakeRunner(
              [&lib, dir, probes] {
                uint64_t ok = 0;
                for (long i = 0; i < kExistTests; ++i) {
                  const size_t k = static_cast<size_t>(i) % probes;
                  veskfsBool exists = 0;
                  lib.veskfsIsFileExist(dir, gFix.probes[k].c_str(), &exists);
                  ok += (exists != 0) == (k % 2 == 0);
                }
                return ok;
              },
              [&lib, dir] { lib.veskfsCloseDir(dir); });
        };
      },
      {{"libc",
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
        0.90},
       // (floor) the path joined from the directory and the name per test.
       {"libc+join",
        [probes] {
          return MakeRunner([probes] {
            uint64_t ok = 0;
            JoinedPath joined;
            for (long i = 0; i < kExistTests; ++i) {
              const size_t k = static_cast<size_t>(i) % probes;
              const char* path = joined.Join(gFix.small, gFix.probes[k].c_str());
              struct stat st;
              const bool exists = path != nullptr && ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
              ok += exists == (k % 2 == 0);
            }
            return ok;
          });
        }},
       // (floors, no target) relative to a descriptor of the directory kept
       // open: fstatat alone, which answers about the directory the handle
       // first found even once its path names another or none; and with the
       // look at the path a handle needs to answer, as it does, about what
       // its path names now (is it still the directory held?).
       {"fstatat", [probes] { return MakeRunner([probes] { return ProbeAt(probes, false); }); }},
       {"stat dir+fstatat",
        [probes] { return MakeRunner([probes] { return ProbeAt(probes, true); }); }},
       {"physfs", [probes] {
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
        }}});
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

// W5 with readdir: each entry's name measured (and, with copy, copied into a
// new[] array given back at once) and its kind.
uint64_t ReaddirWalk(bool copy) {
  uint64_t entries = 0, directories = 0;
  DIR* dir = ::opendir(gFix.many.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    const size_t length = std::strlen(entry->d_name);
    if (copy) {
      char* name = new char[length + 1];
      std::memcpy(name, entry->d_name, length + 1);
      bench::Keep(name);
      delete[] name;
    } else {
      bench::Keep(&length);
    }
    ++entries;
    directories += ReaddirIsDirectory(dir, entry);
  }
  ::closedir(dir);
  return Walked(entries, directories);
}

void AddW5() {
  Add("W5", "walk of 100,000 entries: name and kind", "entry", kManyEntries,
      [](const bench::Library& lib) -> MakeFn {
        return [&lib] {
          return MakeRunner([&lib] {
            uint64_t directories = 0;
            const uint64_t entries = bench::WalkNamesAndKinds(lib, gFix.many.c_str(), &directories);
            return Walked(entries, directories);
          });
        };
      },
      {{"libc", [] { return MakeRunner([] { return ReaddirWalk(false); }); }, 1.06},
       // Beside it, no target: readdir with what the interface asks for each
       // name, a new[] array holding a copy, given back at once.
       {"libc+new[]", [] { return MakeRunner([] { return ReaddirWalk(true); }); }},
       {"physfs", [] {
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
        }}});

  // Beside the table's row: full names inside a directory handle on the
  // parent (how a tree walk reaches a subdirectory), and what an enumerator
  // would pay with a stat per entry.
  Add("W5+", "walk with full names, in a directory handle", "entry", kManyEntries,
      [](const bench::Library& lib) -> MakeFn {
        return [&lib] {
          veskfsDirHandle* dir = lib.veskfsOpenDir(gFix.root.c_str());
          return MakeRunner(
              [&lib, dir] {
                uint64_t entries = 0, directories = 0;
                veskfsEnumHandle* e = lib.veskfsCreateEnumIndir(dir, "many/");
                while (lib.veskfsMoveNext(e)) {
                  char* name = nullptr;
                  if (lib.veskfsGetFullName(e, &name)) ++entries;
                  directories += name != nullptr && name[std::strlen(name) - 1] == '/';
                  lib.veskfsFreeName(name);
                }
                lib.veskfsCloseEnum(e);
                return Walked(entries, directories);
              },
              [&lib, dir] { lib.veskfsCloseDir(dir); });
        };
      },
      {{"libc", [] {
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
        }}});
}

void AddW6() {
  Add("W6", "stub: open + read 4 KiB + delete, 5,000 files", "file", gFix.names.size(),
      bench::StubsReadThroughMount(gFix.mountPath, gFix.veskNames, gBuffer, kSmallBytes),
      {{"libc", [] { return MakeRunner(ReadSmallLibc); }, 0.90},
       // (floor) the mount's directory joined with the name, a stub per file;
       // and what the library does per file as it is built.
       {"libc+join+new",
        [] { return MakeRunner([] { return ReadSmallLibcJoined(Joined::kHandle); }); }},
       {"libc+lib-like",
        [] { return MakeRunner([] { return ReadSmallLibcJoined(Joined::kLikeTheLibrary); }); }},
       {"physfs", [] {
          const bool mounted = PhysfsMount(gFix.small, "app");
          return MakeRunner([mounted] { return mounted ? ReadSmallPhysfs("app/") : 0; },
                            [mounted] {
                              if (mounted) PHYSFS_unmount(gFix.small.c_str());
                            });
        }}});
}

// W7 translates into a destination of this size. The library fills all of it,
// as strncpy does: the text, then zeros to the end.
constexpr size_t kTranslationBytes = 4096;

// The baselines: snprintf alone, and snprintf followed by the zero fill of the
// rest, which gives the library's result byte for byte.
uint64_t TranslateSnprintf(bool fill) {
  uint64_t ok = 0;
  static char buffer[kTranslationBytes];
  const char* const mount = gFix.mountPath.c_str();
  const size_t names = gFix.names.size();
  for (long i = 0; i < kTranslations; ++i) {
    const std::string& rest = gFix.names[static_cast<size_t>(i) % names];
    const int n = std::snprintf(buffer, sizeof buffer, "%s/%s", mount, rest.c_str());
    const bool fits = n > 0 && static_cast<size_t>(n) < sizeof buffer;
    if (fill && fits) std::memset(buffer + n, 0, sizeof buffer - static_cast<size_t>(n));
    ok += fits;
    bench::Keep(buffer);
  }
  return ok;
}

void AddW7() {
  Add("W7", "vesk path to system path, 4 KiB destination", "path", kTranslations,
      [](const bench::Library& lib) -> MakeFn {
        return [&lib] {
          lib.veskFSMountPath("app:", gFix.mountPath.c_str());
          return MakeRunner(
              [&lib] {
                uint64_t ok = 0;
                static char buffer[kTranslationBytes];
                const size_t names = gFix.veskNames.size();
                for (long i = 0; i < kTranslations; ++i) {
                  const std::string& path = gFix.veskNames[static_cast<size_t>(i) % names];
                  const uint32_t n = lib.veskFSVeskToSyspath(path.c_str(), buffer, sizeof buffer);
                  ok += n > 0 && n < sizeof buffer;
                  bench::Keep(buffer);
                }
                return ok;
              },
              [&lib] { lib.veskFSUnmountPath("app:"); });
        };
      },
      {{"snprintf+0", [] { return MakeRunner([] { return TranslateSnprintf(true); }); }, 0.61},
       {"snprintf", [] { return MakeRunner([] { return TranslateSnprintf(false); }); }, 1.12}});
}

// The baselines of a W8 or W9 row: fopen of the exact path, and for a row of
// turned case the exact spelling through a case-insensitive mount (as
// "spelt:", beside the row's own "app:"), within twice its time.
std::vector<Way> MountedStubBaselines(bool turned) {
  std::vector<Way> ways{{"libc", [] { return MakeRunner(ReadSmallLibc); }}};
  if (!turned) return ways;
  ways.push_back({"W8a spelling",
                  [] {
                    veskFSMount("spelt:", gFix.mountPath.c_str(), VESKFS_MOUNT_CASE_INSENSITIVE);
                    auto paths = std::make_shared<std::vector<std::string>>();
                    for (const std::string& name : gFix.names) paths->push_back("spelt:" + name);
                    return MakeRunner(
                        [paths] {
                          static const bench::Library linked = bench::LinkedLibrary();
                          return bench::ReadStubs(linked, *paths, gBuffer, kSmallBytes);
                        },
                        [] { veskFSUnmountPath("spelt:"); });
                  },
                  2.0});
  // (floor, no target) what a lookup answered from remembered listings still
  // asks the OS: the open as written, which fails, a stat of each directory
  // whose listing answers (the mount's own and the file's), then W8a's work.
  ways.push_back({"floor: miss+2 stats", [] {
                    auto turned = std::make_shared<std::vector<std::string>>();
                    auto dirs = std::make_shared<std::vector<std::string>>();
                    for (const std::string& name : gFix.names) {
                      std::string upper = name;
                      for (char& c : upper)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                      turned->push_back(gFix.small + upper);
                      dirs->push_back(gFix.small + name.substr(0, name.find('/') + 1));
                    }
                    return MakeRunner([turned, dirs] {
                      uint64_t ok = 0;
                      for (size_t i = 0; i < gFix.fullNames.size(); ++i) {
                        struct stat st;
                        if (std::FILE* wrong = std::fopen((*turned)[i].c_str(), "rb"))
                          std::fclose(wrong);
                        ok += ::stat(gFix.small.c_str(), &st) == 0 &&
                              ::stat((*dirs)[i].c_str(), &st) == 0;
                        std::FILE* file = std::fopen(gFix.fullNames[i].c_str(), "rb");
                        if (file == nullptr) continue;
                        ok += std::fread(gBuffer, 1, kSmallBytes, file) == kSmallBytes;
                        std::fclose(file);
                      }
                      return ok / 2;
                    });
                  }});
  return ways;
}

// W8: stubs opened through a case-insensitive mount, spelt as on disk (which
// must cost what W6 costs) and with every letter's case turned (each component
// misses and costs a listing of its directory: the top's 50 entries, then the
// 100 of one subdirectory). W9: stubs opened through a confined mount and one
// that follows no link, each open checked against the root's link rules (on
// Linux one openat2 beneath the root before the open and one after it), to be
// set beside W6's plain mount. Against fopen of the exact path; W8b also
// against the library reading the exact spelling through a case-insensitive
// mount of its own (W8a's work, in the same repetition).
void AddMountedStubs(const char* id, uint32_t flags, bool turned, const char* what) {
  Add(
      id, what, "file", gFix.names.size(),
      [flags, turned](const bench::Library& lib) -> MakeFn {
        return [&lib, flags, turned] {
          lib.veskFSMount("app:", gFix.mountPath.c_str(), flags);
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
              [&lib, paths] { return bench::ReadStubs(lib, *paths, gBuffer, kSmallBytes); },
              [&lib] { lib.veskFSUnmountPath("app:"); });
        };
      },
      MountedStubBaselines(turned));
}

// Both ways of W7 must give the same bytes, the whole destination, or the row
// compares nothing.
bool TranslationsAgree() {
  veskFSMountPath("app:", gFix.mountPath.c_str());
  static char ours[kTranslationBytes], theirs[kTranslationBytes];
  std::memset(ours, 'x', sizeof ours);
  std::memset(theirs, 0, sizeof theirs);
  veskFSVeskToSyspath(gFix.veskNames[0].c_str(), ours, sizeof ours);
  veskFSUnmountPath("app:");
  std::snprintf(theirs, sizeof theirs, "%s/%s", gFix.mountPath.c_str(), gFix.names[0].c_str());
  if (std::memcmp(ours, theirs, sizeof ours) == 0) return true;
  std::fprintf(stderr, "W7: the library gives \"%s\", the baseline \"%s\"\n", ours, theirs);
  return false;
}

// --- counting ---------------------------------------------------------------

// The marker a system call trace is cut at: a write that fails at once.
void Mark(const char* edge, const std::string& name, uint64_t ops) {
  char text[128];
  const int n =
      std::snprintf(text, sizeof text, "veskfs-bench %s %s %" PRIu64, edge, name.c_str(), ops);
  if (n > 0) static_cast<void>(::syscall(SYS_write, -1, text, static_cast<size_t>(n)));
}

// One batch of every selected way outside the timing: heap allocations per
// operation, and the markers a system call trace is cut at.
void CountAndPrint(const std::string& filter) {
  std::printf("\n%-5s %-12s %10s\n", "row", "way", "allocs/op");
  for (Row& row : gRows) {
    if (!bench::Selected(row, filter)) continue;
    for (size_t w = 0; w < row.ways.size(); ++w) {
      std::unique_ptr<bench::Runner> runner = row.ways[w].make();
      runner->Prepare();
      const std::string name = bench::CaseName(row, w);
      Mark("begin", name, row.ops);
      const unsigned long long before = BenchAllocations();
      const uint64_t ok = runner->Batch();
      const unsigned long long after = BenchAllocations();
      Mark("end", name, row.ops);
      std::printf("%-5s %-12s %10.2f%s\n", w == 0 ? row.id.c_str() : "", row.ways[w].name.c_str(),
                  static_cast<double>(after - before) / static_cast<double>(row.ops),
                  ok == row.ops ? "" : "  (an operation failed)");
    }
  }
  std::printf(
      "\nallocs/op: heap allocations (malloc, calloc, realloc) of the whole process per\n"
      "operation, in one batch outside the timed runs. W5+: the library with full names in\n"
      "a directory handle; libc with a stat per entry.\n");
}

std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

int Usage() {
  std::fprintf(stderr,
               "usage: veskfs_bench [--fixture=DIR] [--count-only] [--filter=REGEX]\n"
               "                    [--repetitions=N] [--min-time=SECONDS]\n"
               "                    [--library=NEW.so --against=OLD.so]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  bool countOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--count-only")
      countOnly = true;
    else if (!bench::TakeOption(arg, options))
      return Usage();
  }
  if (!options.Valid()) return Usage();
  std::string loadError;
  if (!gBuilds.Load(options, &loadError)) {
    std::fprintf(stderr, "%s\n", loadError.c_str());
    return 1;
  }
  std::string given = options.fixture;
  const std::string& filter = options.filter;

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
    AddW2("W2a", 64 * 1024, "sequential read of 256 MiB in 64 KiB chunks", 1.02, 0);
    AddW2("W2b", 4 * 1024, "sequential read of 256 MiB in 4 KiB chunks", 0.45, 0.85);
    AddW2r();
    AddW3();
    AddW4();
    AddW5();
    AddW6();
    AddW7();
    AddMountedStubs("W8a", VESKFS_MOUNT_CASE_INSENSITIVE, false,
                    "stub through a case-insensitive mount, spelt as on disk");
    AddMountedStubs("W8b", VESKFS_MOUNT_CASE_INSENSITIVE, true,
                    "stub through a case-insensitive mount, every case turned");
    AddMountedStubs("W9a", VESKFS_MOUNT_CONFINED, false, "stub through a confined mount");
    AddMountedStubs("W9b", VESKFS_MOUNT_NO_LINKS, false, "stub through a mount without links");
    if (!countOnly) {
      bench::Measure(gRows, filter, options.repetitions, options.minSeconds, gBuilds.Comparing());
      bench::PrintRatios(gRows, filter, true, gBuilds.Comparing());
    }
    // The allocator counted is this program's; a build loaded beside it uses
    // the C runtime of its own namespace.
    if (!gBuilds.Comparing()) CountAndPrint(filter);
    PHYSFS_deinit();
  }
  if (!made.empty()) {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  }
  return status;
}
