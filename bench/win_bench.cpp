// The library's DLL beside the C runtime it is built on, on Windows.
//
// Four workloads on one fixture, each done through the DLL's public header and
// with msvcrt calls doing the same work in the same process: small files
// opened and read whole (W1, and through a mount and a stream stub, W6),
// existence tests (W4) and a walk of a large directory (W5). Each repetition
// times the ways of a row back to back and keeps their ratio (bench/paired.h);
// the table gives the median of those ratios against the targets. Only ratios
// are printed: under Wine a time says little about Windows, a ratio of two
// ways run through the same layers does.
//
//   veskfs_winbench --fixture=DIR [--filter=REGEX] [--repetitions=N]
//                   [--min-time=SECONDS] [--entries=N]
//                   [--library=NEW.dll --against=OLD.dll]
//
// The fixture is made in DIR unless DIR already holds one, and left there.
// --library and --against run every row with two builds of the DLL against
// each other instead of the msvcrt calls (two files of different names, each
// loaded with LoadLibrary; bench/compare); the table gives new/old.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: the runtime's headers take their types from it.
#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <veskfs.h>
#include <wchar.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library.h"
#include "library_ways.h"
#include "paired.h"

namespace {

using bench::MakeFn;
using bench::MakeRunner;
using bench::Row;
using bench::Way;

constexpr int kSubdirs = 50;
constexpr int kFilesPerSubdir = 100;  // 5,000 small files
constexpr size_t kSmallBytes = 4096;
constexpr long kExistTests = 100000;
constexpr char kFixtureMark[] = "veskfs-winbench-fixture";
constexpr char kFixtureVersion[] = "veskfs-winbench fixture 1\n";

long gManyEntries = 100000;  // one in a thousand a directory

struct Fixture {
  std::string root;   // ends in '\'
  std::string small;  // kSubdirs directories of kFilesPerSubdir files
  std::string many;   // gManyEntries entries
  std::wstring manyPattern;
  std::string mountPath;
  std::vector<std::string> names;  // "dNN\fNNN.dat", relative to small
  std::vector<std::string> fullNames;
  std::vector<std::string> veskNames;  // "app:dNN/fNNN.dat"
  std::vector<std::string> probes;     // W4: a present name, a missing one, in turn
  std::vector<std::string> fullProbes;
};
Fixture gFix;

unsigned char gBuffer[kSmallBytes];

bool WriteFile(const std::string& path, size_t bytes, const char* text = nullptr) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok =
      text != nullptr ? std::fputs(text, file) >= 0 : std::fwrite(gBuffer, 1, bytes, file) == bytes;
  return std::fclose(file) == 0 && ok;
}

void DescribeFixture(std::string root) {
  if (root.back() != '\\' && root.back() != '/') root.push_back('\\');
  gFix.root = root;
  gFix.small = root + "small\\";
  gFix.many = root + "many\\";
  gFix.mountPath = root + "small";
  const std::string many = gFix.many + "*.*";
  gFix.manyPattern.assign(many.begin(), many.end());  // the fixture's paths are ASCII
  char name[32];
  for (int d = 0; d < kSubdirs; ++d) {
    for (int f = 0; f < kFilesPerSubdir; ++f) {
      std::snprintf(name, sizeof name, "d%02d\\f%03d.dat", d, f);
      gFix.names.emplace_back(name);
      gFix.fullNames.push_back(gFix.small + name);
      std::snprintf(name, sizeof name, "app:d%02d/f%03d.dat", d, f);
      gFix.veskNames.emplace_back(name);
      std::snprintf(name, sizeof name, "d%02d\\f%03d.dat", d, f);
      gFix.probes.emplace_back(name);
      std::snprintf(name, sizeof name, "d%02d\\g%03d.dat", d, f);
      gFix.probes.emplace_back(name);
    }
  }
  for (const std::string& probe : gFix.probes) gFix.fullProbes.push_back(gFix.small + probe);
}

bool MakeFixture() {
  const std::string mark = gFix.root + kFixtureMark;
  char expected[64];
  std::snprintf(expected, sizeof expected, "%s%ld\n", kFixtureVersion, gManyEntries);
  if (std::FILE* file = std::fopen(mark.c_str(), "rb")) {
    char text[64] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    if (n == std::strlen(expected) && std::memcmp(text, expected, n) == 0) return true;
  }
  std::fprintf(stderr, "making the fixture in %s\n", gFix.root.c_str());
  for (size_t i = 0; i < sizeof gBuffer; ++i) gBuffer[i] = static_cast<unsigned char>(i * 7 + 1);
  ::_mkdir(gFix.root.c_str());
  ::_mkdir(gFix.small.c_str());
  ::_mkdir(gFix.many.c_str());
  char name[32];
  for (int d = 0; d < kSubdirs; ++d) {
    std::snprintf(name, sizeof name, "d%02d", d);
    ::_mkdir((gFix.small + name).c_str());
  }
  for (const std::string& path : gFix.fullNames)
    if (!WriteFile(path, kSmallBytes)) return false;
  for (long i = 0; i < gManyEntries; ++i) {
    if (i % 1000 == 0) {
      std::snprintf(name, sizeof name, "dir-%07ld", i);
      ::_mkdir((gFix.many + name).c_str());
      continue;
    }
    std::snprintf(name, sizeof name, "entry-%07ld.dat", i);
    if (!WriteFile(gFix.many + name, 0)) return false;
  }
  return WriteFile(mark, 0, expected);
}

std::vector<Row> gRows;

bench::Builds gBuilds;

// A row: the library's way, then the baselines (bench::Builds::Ways).
void Add(const std::string& id, const std::string& what, const std::string& unit, uint64_t ops,
         const bench::LibraryWay& library, std::vector<Way> baselines) {
  bench::AddRow(gRows, id, what, unit, ops, gBuilds.Ways(library, std::move(baselines)));
}

// W1 and W6 read one small file whole.
uint64_t ReadSmallMsvcrt() {
  uint64_t ok = 0;
  for (const std::string& path : gFix.fullNames) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) continue;
    ok += std::fread(gBuffer, 1, kSmallBytes, file) == kSmallBytes;
    std::fclose(file);
  }
  return ok;
}

void AddW1() {
  Add("W1", "open + read 4 KiB + close, 5,000 files", "file", gFix.names.size(),
      bench::FilesReadInDir(gFix.small, gFix.names, gBuffer, kSmallBytes),
      {{"fopen", [] { return MakeRunner(ReadSmallMsvcrt); }, 1.00}});
}

// W4: probe i names a present file when i is even.
template <typename Exists>
uint64_t Probe(Exists exists) {
  uint64_t ok = 0;
  const size_t probes = gFix.probes.size();
  for (long i = 0; i < kExistTests; ++i) {
    const size_t k = static_cast<size_t>(i) % probes;
    ok += exists(k) == (k % 2 == 0);
  }
  return ok;
}

void AddW4() {
  Add("W4", "existence tests, half present", "test", kExistTests,
      [](const bench::Library& lib) -> MakeFn {
        return [&lib] {
          veskfsDirHandle* dir = lib.veskfsOpenDir(gFix.small.c_str());
          return MakeRunner(
              [&lib, dir] {
                return Probe([&lib, dir](size_t k) {
                  veskfsBool exists = 0;
                  lib.veskfsIsFileExist(dir, gFix.probes[k].c_str(), &exists);
                  return exists != 0;
                });
              },
              [&lib, dir] { lib.veskfsCloseDir(dir); });
        };
      },
      {{"_stat",
        [] {
          return MakeRunner([] {
            return Probe([](size_t k) {
              struct _stat st;
              return ::_stat(gFix.fullProbes[k].c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) == 0;
            });
          });
        },
        1.00},
       // Beside it, no target: the system call the runtime's _stat is built on.
       {"GetFileAttributesA", [] {
          return MakeRunner([] {
            return Probe([](size_t k) {
              const DWORD attributes = ::GetFileAttributesA(gFix.fullProbes[k].c_str());
              return attributes != INVALID_FILE_ATTRIBUTES &&
                     (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
            });
          });
        }}});
}

// W5 walks return the entries seen, or 0 when the count of directories is off.
uint64_t Walked(uint64_t entries, uint64_t directories) {
  return directories == static_cast<uint64_t>(gManyEntries / 1000) ? entries : 0;
}

bool IsDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

void AddW5() {
  Add("W5", "walk of a large directory: name and kind", "entry",
      static_cast<uint64_t>(gManyEntries),
      [](const bench::Library& lib) -> MakeFn {
        return [&lib] {
          return MakeRunner([&lib] {
            uint64_t directories = 0;
            const uint64_t entries = bench::WalkNamesAndKinds(lib, gFix.many.c_str(), &directories);
            return Walked(entries, directories);
          });
        };
      },
      {{"_wfindfirst",
        [] {
          return MakeRunner([] {
            uint64_t entries = 0, directories = 0;
            _wfinddata64i32_t data;
            const intptr_t search = ::_wfindfirst64i32(gFix.manyPattern.c_str(), &data);
            if (search == -1) return entries;
            do {
              if (IsDotOrDotDot(data.name)) continue;
              const size_t length = ::wcslen(data.name);
              bench::Keep(&length);
              ++entries;
              directories += (data.attrib & _A_SUBDIR) != 0;
            } while (::_wfindnext64i32(search, &data) == 0);
            ::_findclose(search);
            return Walked(entries, directories);
          });
        },
        1.00},
       // Beside it, no target: the same with each name turned into UTF-8, as
       // the library hands names out.
       {"_wfindfirst+utf8", [] {
          return MakeRunner([] {
            uint64_t entries = 0, directories = 0;
            _wfinddata64i32_t data;
            const intptr_t search = ::_wfindfirst64i32(gFix.manyPattern.c_str(), &data);
            if (search == -1) return entries;
            char name[3 * 260 + 1];
            do {
              if (IsDotOrDotDot(data.name)) continue;
              const int units = static_cast<int>(::wcslen(data.name));
              const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, data.name, units, name,
                                                      sizeof name - 1, nullptr, nullptr);
              if (bytes <= 0) continue;
              name[bytes] = '\0';
              bench::Keep(name);
              ++entries;
              directories += (data.attrib & _A_SUBDIR) != 0;
            } while (::_wfindnext64i32(search, &data) == 0);
            ::_findclose(search);
            return Walked(entries, directories);
          });
        }}});
}

void AddW6() {
  Add("W6", "stub: open + read 4 KiB + delete, 5,000 files", "file", gFix.names.size(),
      bench::StubsReadThroughMount(gFix.mountPath, gFix.veskNames, gBuffer, kSmallBytes),
      {{"fopen", [] { return MakeRunner(ReadSmallMsvcrt); }, 1.00}});
}

int Usage() {
  std::fprintf(stderr,
               "usage: veskfs_winbench --fixture=DIR [--filter=REGEX] [--repetitions=N]\n"
               "                       [--min-time=SECONDS] [--entries=N]\n"
               "                       [--library=NEW.dll --against=OLD.dll]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (const char* v = bench::OptionValue(arg, "--entries="))
      gManyEntries = std::atol(v);
    else if (!bench::TakeOption(arg, options))
      return Usage();
  }
  const std::string& root = options.fixture;
  if (root.empty() || !options.Valid() || gManyEntries < 1000) return Usage();
  std::string loadError;
  if (!gBuilds.Load(options, &loadError)) {
    std::fprintf(stderr, "%s\n", loadError.c_str());
    return 1;
  }
  DescribeFixture(root);
  if (!MakeFixture()) {
    std::fprintf(stderr, "cannot make the fixture in %s\n", gFix.root.c_str());
    return 1;
  }
  AddW1();
  AddW4();
  AddW5();
  AddW6();
  bench::Measure(gRows, options.filter, options.repetitions, options.minSeconds,
                 gBuilds.Comparing());
  bench::PrintRatios(gRows, options.filter, false, gBuilds.Comparing());
  return 0;
}
