// Mounting and reading the flat archive formats beside PhysicsFS 3.0.2's
// archivers for the same formats. For each format one archive of many small
// files (in directories where the format has them), made with the tests'
// writers and written to a temporary file; each repetition mounts it through
// veskFSMount and through PHYSFS_mount, back to back (the one that goes first
// turns with the repetition), then reads every file whole through each. The
// figures are the medians of the per-repetition ratios library/PhysicsFS.
//
//   stored_bench [--entries=N] [--repetitions=N]
#include <physfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/stored_writer.h"
#include "veskfs.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// count files of 100 bytes, with names the format's table can hold.
veskfs::test::StoredMembers Members(const veskfs::test::StoredFormat& format, int count) {
  veskfs::test::StoredMembers members;
  for (int i = 0; i < count; ++i) {
    char name[32];
    if (format.directories) {
      std::snprintf(name, sizeof name, "d%03d/f%06d.dat", i % 100, i);
    } else if (format.maxName >= 12) {
      std::snprintf(name, sizeof name, "F%07d.DAT", i);
    } else {
      std::snprintf(name, sizeof name, "L%07d", i);
    }
    members.push_back({name, std::string(100, static_cast<char>('a' + i % 26))});
  }
  return members;
}

// Seconds to mount (*mountTime) and to read every file whole (the result).
double Veskfs(const std::string& archive, const veskfs::test::StoredMembers& members,
              double* mountTime) {
  const double start = Now();
  if (veskFSMount("bench:", archive.c_str(), 0) == 0) {
    std::fprintf(stderr, "stored_bench: veskFSMount(%s) failed\n", archive.c_str());
    std::exit(1);
  }
  const double mounted = Now();
  char buffer[256];
  for (const veskfs::test::StoredMember& m : members) {
    StreamStub* stub = veskFSCreateStub(("bench:" + m.name).c_str(), 0);
    if (stub == nullptr || stub->read(stub->file, buffer, sizeof buffer) != m.data.size()) {
      std::fprintf(stderr, "stored_bench: %s does not read\n", m.name.c_str());
      std::exit(1);
    }
    veskFSDeleteStub(stub);
  }
  const double end = Now();
  veskFSUnmountPath("bench:");
  *mountTime = mounted - start;
  return end - mounted;
}

// PhysicsFS lists a VDF's files at its top by their last names (flat).
double Physfs(const std::string& archive, const veskfs::test::StoredMembers& members, bool flat,
              double* mountTime) {
  const double start = Now();
  if (PHYSFS_mount(archive.c_str(), nullptr, 0) == 0) {
    std::fprintf(stderr, "stored_bench: PHYSFS_mount(%s) failed\n", archive.c_str());
    std::exit(1);
  }
  const double mounted = Now();
  char buffer[256];
  for (const veskfs::test::StoredMember& m : members) {
    const std::string name = flat ? m.name.substr(m.name.rfind('/') + 1) : m.name;
    PHYSFS_File* file = PHYSFS_openRead(name.c_str());
    if (file == nullptr || PHYSFS_readBytes(file, buffer, sizeof buffer) !=
                               static_cast<PHYSFS_sint64>(m.data.size())) {
      std::fprintf(stderr, "stored_bench: PhysicsFS does not read %s\n", name.c_str());
      std::exit(1);
    }
    PHYSFS_close(file);
  }
  const double end = Now();
  PHYSFS_unmount(archive.c_str());
  *mountTime = mounted - start;
  return end - mounted;
}

}  // namespace

int main(int argc, char** argv) {
  int entries = 5000;
  int repetitions = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--entries=", 10) == 0) entries = std::atoi(argv[i] + 10);
    if (std::strncmp(argv[i], "--repetitions=", 14) == 0) repetitions = std::atoi(argv[i] + 14);
  }
  if (entries < 1 || repetitions < 1) return 2;
  if (PHYSFS_init(argv[0]) == 0) return 1;
  char dir[] = "/tmp/veskfs-stored-bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::printf("| Format | Files | Mount, library | Mount / PhysicsFS | Read all / PhysicsFS |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const veskfs::test::StoredFormat& format : veskfs::test::kStoredFormats) {
    const veskfs::test::StoredMembers members = Members(format, entries);
    const std::string archive = std::string(dir) + "/bench." + format.extension;
    const std::string bytes = format.make(members);
    std::FILE* file = std::fopen(archive.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0)
      return 1;
    const bool flat = std::string(format.name) == "vdf";
    std::vector<double> mounts, mountRatios, readRatios;
    for (int r = 0; r < repetitions; ++r) {
      double ourMount = 0, theirMount = 0, ourRead = 0, theirRead = 0;
      if (r % 2 == 0) {
        ourRead = Veskfs(archive, members, &ourMount);
        theirRead = Physfs(archive, members, flat, &theirMount);
      } else {
        theirRead = Physfs(archive, members, flat, &theirMount);
        ourRead = Veskfs(archive, members, &ourMount);
      }
      mounts.push_back(ourMount);
      mountRatios.push_back(ourMount / theirMount);
      readRatios.push_back(ourRead / theirRead);
    }
    std::remove(archive.c_str());
    std::printf("| %s | %d | %.2f ms | %.3f | %.3f |\n", format.name, entries, Median(mounts) * 1e3,
                Median(mountRatios), Median(readRatios));
    std::fflush(stdout);
  }
  rmdir(dir);
  PHYSFS_deinit();
  return 0;
}
