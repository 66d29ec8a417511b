// Archives: mounting an archive of 100,000 small entries, and W1 (open, read
// whole, close) and W5 (a walk with name and kind) through it, beside the same
// tree on disk through the native backend and beside PhysicsFS reading the
// same archive.
//
// Each repetition measures every way once, in turn, and the table reports the
// median over repetitions of the per-repetition ratio to the baseline measured
// in that repetition, and the median time. The archive is made with the zip
// tool from a tree in a new temporary directory, removed at the end.
//
//   zip_bench [--repetitions=N] [--keep=DIR]
//
// The archive is read through the backend directly, as the mount table reads
// it, and through the exports (stubs, veskFSCreateEnum) as a host does; each
// is measured against the tree on disk (the native backend) and PhysicsFS.
#include <physfs.h>
#include <veskfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/native/native_file_system.h"
#include "fs/zip/zip_file_system.h"

namespace {

namespace fs = std::filesystem;
using veskfs::IFile;
using veskfs::IFileEnum;
using veskfs::IFileSystem;

constexpr int kDirs = 100;
constexpr int kFilesPerDir = 1000;  // 100,000 files
constexpr int kReadEvery = 20;      // W1 reads 5,000 of them

std::string gTree;                // the tree on disk, ending in '/'
std::string gArchive;             // the archive of it
std::vector<std::string> gNames;  // "dNN/fNNNN.txt"
size_t gNameBytes = 0;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Die(const char* what) {
  std::fprintf(stderr, "zip_bench: %s\n", what);
  std::exit(1);
}

void MakeFixture(const std::string& root) {
  gTree = root + "/tree/";
  gArchive = root + "/tree.zip";
  for (int d = 0; d < kDirs; ++d) {
    char dir[16];
    std::snprintf(dir, sizeof dir, "d%02d", d);
    fs::create_directories(gTree + dir);
    for (int f = 0; f < kFilesPerDir; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "%s/f%04d.txt", dir, f);
      gNames.push_back(name);
      gNameBytes += std::strlen(name);
      std::ofstream out(gTree + name, std::ios::binary);
      for (int line = 0; line < 4 + (d * 7 + f) % 8; ++line)
        out << "entry " << d << "/" << f << " line " << line << " of a small file\n";
    }
  }
  const std::string command = "cd '" + gTree + "' && zip -q -r -X ../tree.zip .";
  if (std::system(command.c_str()) != 0) Die("zip failed");
}

// --- the workloads; each returns a count that shows the work was done ---------

uint64_t ReadEntries(IFileSystem& fs) {
  static char buffer[64 * 1024];
  uint64_t bytes = 0;
  for (size_t i = 0; i < gNames.size(); i += kReadEvery) {
    std::unique_ptr<IFile> file(fs.CreateFile(gNames[i].c_str(), 0));
    if (!file) return 0;
    bytes += file->Read(buffer, sizeof buffer);
  }
  return bytes;
}

uint64_t WalkEntries(IFileSystem& fs) {
  uint64_t entries = 0;
  std::vector<std::string> dirs{""};
  while (!dirs.empty()) {
    const std::string dir = dirs.back();
    dirs.pop_back();
    std::unique_ptr<IFileEnum> e(fs.CreateEnum(dir.c_str()));
    if (!e) return 0;
    while (e->MoveNext()) {
      char* name = nullptr;
      if (!e->GetName(&name)) return 0;
      if (e->IsDirectory()) dirs.push_back(dir + name + "/");
      delete[] name;
      ++entries;
    }
  }
  return entries;
}

// Through the exports, as a host reads: a stub per file of the mount "zip:".
uint64_t ReadThroughStubs() {
  static char buffer[64 * 1024];
  static std::vector<std::string> paths;
  if (paths.empty())
    for (size_t i = 0; i < gNames.size(); i += kReadEvery) paths.push_back("zip:" + gNames[i]);
  uint64_t bytes = 0;
  for (const std::string& path : paths) {
    StreamStub* stub = veskFSCreateStub(path.c_str(), 0);
    if (stub == nullptr) return 0;
    bytes += stub->read(stub->file, buffer, sizeof buffer);
    veskFSDeleteStub(stub);
  }
  return bytes;
}

// The walk through the exports: veskFSCreateEnum of each directory of "zip:".
uint64_t WalkThroughExports() {
  uint64_t entries = 0;
  std::vector<std::string> dirs{"zip:"};
  while (!dirs.empty()) {
    const std::string dir = dirs.back();
    dirs.pop_back();
    veskfsEnumHandle* e = veskFSCreateEnum(dir.c_str());
    if (e == nullptr) return 0;
    while (veskfsMoveNext(e)) {
      char* name = nullptr;
      if (!veskfsGetName(e, &name)) return 0;
      if (veskfsIsDirectory(e)) dirs.push_back(dir + name + "/");
      veskfsFreeName(name);
      ++entries;
    }
    veskfsCloseEnum(e);
  }
  return entries;
}

uint64_t PhysfsRead() {
  static char buffer[64 * 1024];
  uint64_t bytes = 0;
  for (size_t i = 0; i < gNames.size(); i += kReadEvery) {
    PHYSFS_File* file = PHYSFS_openRead(gNames[i].c_str());
    if (file == nullptr) return 0;
    bytes += static_cast<uint64_t>(PHYSFS_readBytes(file, buffer, sizeof buffer));
    PHYSFS_close(file);
  }
  return bytes;
}

struct PhysfsWalk {
  uint64_t entries = 0;
  std::string path;
};

PHYSFS_EnumerateCallbackResult PhysfsEntry(void* data, const char* origdir, const char* fname) {
  auto* walk = static_cast<PhysfsWalk*>(data);
  std::string path(origdir);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(fname);
  PHYSFS_Stat st;
  if (PHYSFS_stat(path.c_str(), &st) == 0) return PHYSFS_ENUM_ERROR;
  ++walk->entries;
  if (st.filetype == PHYSFS_FILETYPE_DIRECTORY &&
      PHYSFS_enumerate(path.c_str(), PhysfsEntry, data) == 0)
    return PHYSFS_ENUM_ERROR;
  return PHYSFS_ENUM_OK;
}

uint64_t PhysfsWalkAll() {
  PhysfsWalk walk;
  if (PHYSFS_enumerate("/", PhysfsEntry, &walk) == 0) return 0;
  return walk.entries;
}

// --- the harness ----------------------------------------------------------------

struct Way {
  const char* name;
  std::function<uint64_t()> run;
  bool baseline;  // the others are measured against it
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Prints the median time per operation of each way, and for each way that is
// not a baseline the median over repetitions of its ratio to each baseline
// measured in the same repetition.
void Compare(const char* label, double ops, const std::vector<Way>& ways, int repetitions) {
  const size_t n = ways.size();
  std::vector<std::vector<double>> times(n);
  std::vector<std::vector<std::vector<double>>> ratios(n, std::vector<std::vector<double>>(n));
  uint64_t expected = 0;
  for (int r = 0; r < repetitions; ++r) {
    std::vector<double> round(n);
    for (size_t w = 0; w < n; ++w) {
      const double start = Now();
      const uint64_t count = ways[w].run();
      round[w] = Now() - start;
      if (count == 0) Die("a workload did nothing");
      if (w == 0) expected = count;
      if (count != expected) Die("the ways did different work");
      times[w].push_back(round[w] / ops);
    }
    for (size_t w = 0; w < n; ++w)
      for (size_t b = 0; b < n; ++b)
        if (!ways[w].baseline && ways[b].baseline) ratios[w][b].push_back(round[w] / round[b]);
  }
  std::printf("%s\n", label);
  for (size_t w = 0; w < n; ++w) {
    std::printf("  %-10s %9.3f us", ways[w].name, Median(times[w]) * 1e6);
    for (size_t b = 0; b < n; ++b)
      if (!ratios[w][b].empty()) std::printf("   /%s %.3f", ways[b].name, Median(ratios[w][b]));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 11;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--repetitions=", 14) == 0) repetitions = std::atoi(argv[i] + 14);
    if (std::strncmp(argv[i], "--keep=", 7) == 0) keep = argv[i] + 7;
  }
  if (repetitions < 1) Die("--repetitions must be at least 1");
  std::string root = keep;
  if (root.empty()) {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp != nullptr ? temp : "/tmp") + "/veskfs-zip-bench-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) Die("cannot make a temporary directory");
    root = pattern;
  }
  std::fprintf(stderr, "zip_bench: making %d files and their archive in %s\n", kDirs * kFilesPerDir,
               root.c_str());
  MakeFixture(root);

  // Mount: time and memory of the index, against PhysicsFS mounting the same.
  std::vector<double> mountTimes, physfsTimes, ratios;
  size_t memory = 0, entries = 0;
  if (PHYSFS_init(argv[0]) == 0) Die("PHYSFS_init");
  for (int r = 0; r < repetitions; ++r) {
    double start = Now();
    veskfs::ZipStatus status;
    std::unique_ptr<IFileSystem> zip = veskfs::OpenZipBackend(gArchive.c_str(), &status);
    const double ours = Now() - start;
    if (!zip) Die("cannot mount the archive");
    const veskfs::ZipIndex& index = static_cast<veskfs::ZipFileSystem&>(*zip).index();
    memory = index.MemoryBytes();
    entries = index.size();
    start = Now();
    if (PHYSFS_mount(gArchive.c_str(), nullptr, 1) == 0) Die("PhysicsFS cannot mount the archive");
    const double theirs = Now() - start;
    PHYSFS_unmount(gArchive.c_str());
    mountTimes.push_back(ours);
    physfsTimes.push_back(theirs);
    ratios.push_back(ours / theirs);
  }
  std::printf("| Mount, %zu entries | veskfs %.2f ms | PhysicsFS %.2f ms | /PhysicsFS %.3f |\n",
              entries, Median(mountTimes) * 1e3, Median(physfsTimes) * 1e3, Median(ratios));
  std::printf("| Index memory | %zu bytes, %.1f per entry beyond its name (%zu name bytes) |\n",
              memory, static_cast<double>(memory - gNameBytes) / static_cast<double>(entries),
              gNameBytes);

  veskfs::ZipStatus status;
  std::unique_ptr<IFileSystem> zip = veskfs::OpenZipBackend(gArchive.c_str(), &status);
  std::unique_ptr<IFileSystem> disk(veskfs::OpenNativeBackend(gTree.c_str()));
  if (!zip || !disk || PHYSFS_mount(gArchive.c_str(), nullptr, 1) == 0) Die("cannot mount");
  if (veskFSMount("zip:", gArchive.c_str(), 0) == 0) Die("veskFSMount of the archive failed");
  const double reads = static_cast<double>(gNames.size() / kReadEvery);
  Compare("W1 open + read whole + close, 5,000 entries (per file)", reads,
          {{"archive", [&] { return ReadEntries(*zip); }, false},
           {"stubs", ReadThroughStubs, false},
           {"disk", [&] { return ReadEntries(*disk); }, true},
           {"PhysicsFS", PhysfsRead, true}},
          repetitions);
  Compare("W5 walk of 100,100 entries, name and kind (per entry)",
          static_cast<double>(kDirs * kFilesPerDir + kDirs),
          {{"archive", [&] { return WalkEntries(*zip); }, false},
           {"exports", WalkThroughExports, false},
           {"disk", [&] { return WalkEntries(*disk); }, true},
           {"PhysicsFS", PhysfsWalkAll, true}},
          repetitions);
  veskFSUnmountPath("zip:");
  PHYSFS_deinit();
  if (keep.empty()) fs::remove_all(root);
  return 0;
}
