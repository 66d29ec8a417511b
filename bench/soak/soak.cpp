// Soak run: the library's open/read/close paths, enumerations of a large
// directory, and mounts and unmounts, repeated many times, with the process's
// open file descriptors and resident memory read from /proc/self before, after
// a warm-up, and at the end. After the warm-up neither may grow: a handle, a
// stream, a search or a mount that is not released shows up here long before
// a host would notice it.
//
//   soak            a million cycles through each creating function
//   soak --short    a quick run of every phase, to see that it works
//   soak --cycles N --entries N --walks N --mounts N   any other size
//
// Exit status 0 when every call did what it should and nothing grew.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "veskfs.h"

namespace {

struct Sizes {
  long cycles = 1000000;  // per creating function
  long entries = 10000;   // in the large directory
  long walks = 100;       // of the large directory, half by each way in
  long mounts = 100000;   // mount, translate, open through, unmount
};

// Resident memory is allowed this much slack: the allocator's pages come and
// go. A leak of a single byte per cycle is several times more than this.
constexpr long kRssSlackKiB = 512;
constexpr size_t kFileBytes = 4096;

int failures = 0;

void Fail(const char* what, long round) {
  if (++failures <= 10) std::fprintf(stderr, "soak: %s failed (round %ld)\n", what, round);
}

long OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  long count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the descriptor of this listing
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

struct Sample {
  long fds;
  long rssKiB;
};

Sample Take(const char* label) {
  const Sample sample{OpenDescriptors(), ResidentKiB()};
  std::printf("%-16s open fds %4ld   resident %8ld KiB\n", label, sample.fds, sample.rssKiB);
  std::fflush(stdout);
  return sample;
}

class Soak {
 public:
  Soak(const std::string& root, const Sizes& sizes) : root_(root), sizes_(sizes) {
    file_ = root_ + "/data/file.bin";
    dir_ = veskfsOpenDir((root_ + "/data").c_str());
    veskFSMountPath("soak:", (root_ + "/data").c_str());
  }
  ~Soak() {
    veskfsCloseDir(dir_);
    veskFSUnmountPath("soak:");
  }
  Soak(const Soak&) = delete;
  Soak& operator=(const Soak&) = delete;

  void Run(long scale) {
    Phase("veskfsCreateFile", sizes_.cycles / scale, &Soak::CreateFileCycle);
    Phase("veskfsCreateFileIndir", sizes_.cycles / scale, &Soak::CreateFileIndirCycle);
    Phase("veskFSCreateStub", sizes_.cycles / scale, &Soak::CreateStubCycle);
    Phase("enumerations", std::max(2L, sizes_.walks / scale), &Soak::WalkCycle);
    Phase("mounts", sizes_.mounts / scale, &Soak::MountCycle);
  }

 private:
  using Cycle = void (Soak::*)(long);

  void Phase(const char* name, long rounds, Cycle cycle) {
    const auto start = std::chrono::steady_clock::now();
    for (long round = 0; round < rounds; ++round) (this->*cycle)(round);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("  %-22s %9ld rounds %8.2f s\n", name, rounds, took.count());
    std::fflush(stdout);
  }

  void CreateFileCycle(long round) {
    veskfsFileHandle* file = veskfsCreateFile(file_.c_str(), 0);
    if (file == nullptr) return Fail("veskfsCreateFile", round);
    if (veskfsRead(file, buffer_, sizeof buffer_) != kFileBytes) Fail("veskfsRead", round);
    veskfsCloseFile(file);
  }

  void CreateFileIndirCycle(long round) {
    veskfsFileHandle* file = veskfsCreateFileIndir(dir_, "file.bin", 0);
    if (file == nullptr) return Fail("veskfsCreateFileIndir", round);
    if (veskfsRead(file, buffer_, sizeof buffer_) != kFileBytes) Fail("veskfsRead", round);
    veskfsCloseFile(file);
  }

  void CreateStubCycle(long round) {
    StreamStub* stub = veskFSCreateStub("soak:file.bin", 0);
    if (stub == nullptr) return Fail("veskFSCreateStub", round);
    if (stub->read(stub->file, buffer_, sizeof buffer_) != kFileBytes) Fail("stub read", round);
    veskFSDeleteStub(stub);
  }

  // The large directory, every name fetched and freed; by directory handle and
  // by system path in turn.
  void WalkCycle(long round) {
    veskfsEnumHandle* walk = round % 2 == 0 ? veskfsCreateEnumIndir(dir_, "big/")
                                            : veskfsCreateEnum((root_ + "/data/big/").c_str());
    if (walk == nullptr) return Fail("enumeration", round);
    long count = 0;
    while (veskfsMoveNext(walk)) {
      char* name = nullptr;
      char* fullName = nullptr;
      if (!veskfsGetName(walk, &name) || !veskfsGetFullName(walk, &fullName)) {
        Fail("veskfsGetName", round);
      }
      veskfsFreeName(name);
      veskfsFreeName(fullName);
      ++count;
    }
    if (count != sizes_.entries) Fail("enumeration count", round);
    veskfsCloseEnum(walk);
  }

  // A mount under a name of its own, used and removed; a stub opened through
  // it outlives it.
  void MountCycle(long round) {
    const std::string name = "m" + std::to_string(round % 97) + ":";
    veskFSMountPath(name.c_str(), (root_ + "/data").c_str());
    const std::string path = name + "file.bin";
    char translated[512];
    const uint32_t length = veskFSVeskToSyspath(path.c_str(), translated, sizeof translated);
    if (length == 0 || length >= sizeof translated) Fail("veskFSVeskToSyspath", round);
    StreamStub* stub = veskFSCreateStub(path.c_str(), 0);
    veskFSUnmountPath(name.c_str());
    if (stub == nullptr) return Fail("veskFSCreateStub through a new mount", round);
    if (stub->read(stub->file, buffer_, 16) != 16) Fail("stub read after unmount", round);
    veskFSDeleteStub(stub);
    if (veskFSVeskToSyspath(path.c_str(), nullptr, 0) != 0) Fail("veskFSUnmountPath", round);
  }

  const std::string root_;
  const Sizes sizes_;
  std::string file_;
  veskfsDirHandle* dir_ = nullptr;
  char buffer_[kFileBytes + 64];
};

bool ParseArguments(int argc, char** argv, Sizes& sizes) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    long* target = nullptr;
    if (arg == "--short") {
      sizes = Sizes{20000, 10000, 6, 5000};
      continue;
    }
    if (arg == "--cycles") target = &sizes.cycles;
    if (arg == "--entries") target = &sizes.entries;
    if (arg == "--walks") target = &sizes.walks;
    if (arg == "--mounts") target = &sizes.mounts;
    if (target == nullptr || i + 1 >= argc) return false;
    char* end = nullptr;
    *target = std::strtol(argv[++i], &end, 10);
    if (*end != '\0' || *target < 1) return false;
  }
  return true;
}

// The tree the run works in: a 4 KiB file and the large directory.
std::string MakeTree(const Sizes& sizes) {
  namespace fs = std::filesystem;
  std::string root = (fs::temp_directory_path() / "veskfs-soak-XXXXXX").string();
  if (::mkdtemp(&root[0]) == nullptr) return std::string();
  fs::create_directories(root + "/data/big");
  std::ofstream(root + "/data/file.bin", std::ios::binary) << std::string(kFileBytes, 's');
  for (long i = 0; i < sizes.entries; ++i) {
    std::ofstream(root + "/data/big/entry-" + std::to_string(i) + ".dat");
  }
  return root;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: soak [--short] [--cycles N] [--entries N] [--walks N] [--mounts N]\n";
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Sizes sizes;
  if (!ParseArguments(argc, argv, sizes)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const Sample start = Take("start");
  const std::string root = MakeTree(sizes);
  if (root.empty()) {
    std::fprintf(stderr, "soak: cannot make the temporary directory\n");
    return 1;
  }
  std::printf("tree %s: %ld entries; %ld cycles per creating function, %ld walks, %ld mounts\n",
              root.c_str(), sizes.entries, sizes.cycles, sizes.walks, sizes.mounts);

  Sample warm{};
  Sample end{};
  {
    Soak soak(root, sizes);
    std::printf("warm-up (1/100 of each phase):\n");
    soak.Run(100);
    warm = Take("after warm-up");
    std::printf("run:\n");
    soak.Run(1);
    end = Take("end");
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  const Sample after = Take("after cleanup");

  const long rssGrowth = end.rssKiB - warm.rssKiB;
  std::printf("growth after warm-up: %ld fds, %ld KiB resident (slack %ld KiB)\n",
              end.fds - warm.fds, rssGrowth, kRssSlackKiB);
  bool grew = end.fds != warm.fds || rssGrowth > kRssSlackKiB || after.fds != start.fds;
  if (failures > 0) std::printf("FAILED: %d calls did not do what they should\n", failures);
  if (grew) std::printf("FAILED: open descriptors or resident memory grew\n");
  return failures > 0 || grew ? 1 : 0;
}
