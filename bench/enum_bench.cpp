// Walking one large directory through enumeration handles, as a host does, and
// (on POSIX) the bare readdir loop with and without a stat per entry for
// comparison. Each benchmark walks the whole directory once per iteration and
// reports entries per second.
//
//   enum_bench [--entries=N] [--dir=DIR] [benchmark options]
//
// Without --dir, a temporary directory of N entries (default 100000, one in a
// thousand a subdirectory, the rest empty files) is made and removed again.
// With --dir, that existing directory is walked and left alone, which lets a
// tracer see the walks without the set-up. To count the stat calls of one walk
// (one command):
//
//   strace -c -e trace=newfstatat,statx,getdents64 enum_bench --dir=DIR
//       --benchmark_min_time=0 --benchmark_filter='^BM_NameAndKind$'
//
// and compare with BM_ReaddirOnly (the process's own calls) and
// BM_ReaddirAndStatEach (one more per entry).
#include <benchmark/benchmark.h>
#include <veskfs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string gDir;   // UTF-8, '/' separators, ending in '/'
long gEntries = 0;  // entries the directory holds, apart from "." and ".."

std::string Slashed(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

bool MakeFixture(const fs::path& root, long entries) {
  std::error_code error;
  if (!fs::create_directory(root, error)) return false;
  char name[32];
  for (long i = 0; i < entries; ++i) {
    if (i % 1000 == 0) {
      std::snprintf(name, sizeof name, "dir-%07ld", i);
      if (!fs::create_directory(root / name, error)) return false;
      continue;
    }
    std::snprintf(name, sizeof name, "entry-%07ld.dat", i);
    std::FILE* file = std::fopen((root / name).string().c_str(), "wb");
    if (file == nullptr) return false;
    std::fclose(file);
  }
  return true;
}

long CountEntries(const std::string& dir) {
  long count = 0;
  for (const auto& entry : fs::directory_iterator(fs::u8path(dir))) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

void Finish(benchmark::State& state, long walked) {
  if (walked != gEntries) state.SkipWithError("the walk did not see every entry");
  state.SetItemsProcessed(state.iterations() * gEntries);
  state.counters["entries"] = static_cast<double>(gEntries);
}

// MoveNext alone: the search, and the skipping of "." and "..".
void BM_MoveNext(benchmark::State& state) {
  long walked = 0;
  for (auto _ : state) {
    veskfsEnumHandle* e = veskfsCreateEnum(gDir.c_str());
    walked = 0;
    while (veskfsMoveNext(e)) ++walked;
    veskfsCloseEnum(e);
  }
  Finish(state, walked);
}

// What a host listing a directory does for each entry: the name, the kind.
void BM_NameAndKind(benchmark::State& state) {
  long walked = 0;
  long directories = 0;
  for (auto _ : state) {
    veskfsEnumHandle* e = veskfsCreateEnum(gDir.c_str());
    walked = 0;
    directories = 0;
    while (veskfsMoveNext(e)) {
      char* name = nullptr;
      if (veskfsGetName(e, &name)) ++walked;
      benchmark::DoNotOptimize(name);
      veskfsFreeName(name);
      directories += veskfsIsDirectory(e);
    }
    veskfsCloseEnum(e);
  }
  state.counters["directories"] = static_cast<double>(directories);
  Finish(state, walked);
}

// Full names, inside a directory handle on the parent (the way a tree walk
// reaches a subdirectory).
void BM_FullNameIndir(benchmark::State& state) {
  const std::string dir = gDir.substr(0, gDir.size() - 1);
  const size_t slash = dir.rfind('/');
  const std::string parent = dir.substr(0, slash + 1);
  const std::string relative = dir.substr(slash + 1) + "/";
  veskfsDirHandle* handle = veskfsOpenDir(parent.c_str());
  long walked = 0;
  for (auto _ : state) {
    veskfsEnumHandle* e = veskfsCreateEnumIndir(handle, relative.c_str());
    walked = 0;
    while (veskfsMoveNext(e)) {
      char* name = nullptr;
      if (veskfsGetFullName(e, &name)) ++walked;
      benchmark::DoNotOptimize(name);
      veskfsFreeName(name);
    }
    veskfsCloseEnum(e);
  }
  veskfsCloseDir(handle);
  Finish(state, walked);
}

BENCHMARK(BM_MoveNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameAndKind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullNameIndir)->Unit(benchmark::kMillisecond);

#ifndef _WIN32
// The floor: readdir and the kind the directory entry carries.
void BM_ReaddirOnly(benchmark::State& state) {
  long walked = 0;
  for (auto _ : state) {
    DIR* dir = ::opendir(gDir.c_str());
    walked = 0;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      benchmark::DoNotOptimize(entry->d_type);
      ++walked;
    }
    ::closedir(dir);
  }
  Finish(state, walked);
}

// What an enumerator that asked for every entry's kind would pay.
void BM_ReaddirAndStatEach(benchmark::State& state) {
  long walked = 0;
  for (auto _ : state) {
    DIR* dir = ::opendir(gDir.c_str());
    walked = 0;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      struct stat st;
      if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0) benchmark::DoNotOptimize(st.st_mode);
      ++walked;
    }
    ::closedir(dir);
  }
  Finish(state, walked);
}

BENCHMARK(BM_ReaddirOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirAndStatEach)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  long entries = 100000;
  std::string given;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--entries=", 10) == 0) {
      entries = std::strtol(argv[i] + 10, nullptr, 10);
    } else if (std::strncmp(argv[i], "--dir=", 6) == 0) {
      given = argv[i] + 6;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  fs::path made;
  if (given.empty()) {
    made = fs::temp_directory_path() /
           ("veskfs-enum-bench-" + std::to_string(std::rand()) + "-" + std::to_string(entries));
    std::fprintf(stderr, "making %ld entries in %s\n", entries, made.string().c_str());
    if (entries < 1 || !MakeFixture(made, entries)) {
      std::fprintf(stderr, "cannot make the directory to walk\n");
      std::error_code ignored;
      fs::remove_all(made, ignored);
      return 1;
    }
    given = made.u8string();
  }
  gDir = Slashed(given);
  gEntries = CountEntries(gDir);
  benchmark::AddCustomContext("directory", gDir);
  benchmark::AddCustomContext("entries", std::to_string(gEntries));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!made.empty()) {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  }
  return 0;
}
