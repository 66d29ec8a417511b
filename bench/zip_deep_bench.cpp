// Mounting archives of deep names: how the time and the memory of building the
// index grow with the depth of the names. Each archive is made in memory
// (empty stored entries whose names have many short parts) and mounted from
// memory, so only the index is measured.
//
//   zip_deep_bench [--repetitions=N]
//
// Each row gives the archive's size, the median mount time, the bytes the
// index holds, and the process's peak resident size so far: the deep rows run
// from the smallest archive up, so their peak is their own. The last row is an
// archive of the usual shape (100 directories of 1,000 files), for comparison
// with ordinary archives; its peak is the rows' before it.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fs/byte_source.h"
#include "fs/zip/zip_file_system.h"
#include "support/zip_writer.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// entries names of nameBytes bytes: "eN/" then one-letter parts.
std::string DeepArchive(int entries, size_t nameBytes) {
  std::vector<veskfs::test::ZipMember> members;
  for (int i = 0; i < entries; ++i) {
    std::string name = "e" + std::to_string(i);
    while (name.size() + 2 <= nameBytes) name += "/a";
    members.emplace_back(name);
  }
  return veskfs::test::MakeZip(members);
}

// The usual shape, for comparison: dirs directories of files entries each.
std::string WideArchive(int dirs, int files) {
  std::vector<veskfs::test::ZipMember> members;
  for (int d = 0; d < dirs; ++d)
    for (int f = 0; f < files; ++f)
      members.emplace_back("d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt");
  return veskfs::test::MakeZip(members);
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 5;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--repetitions=", 14) == 0) repetitions = std::atoi(argv[i] + 14);
  if (repetitions < 1) repetitions = 1;
  const struct {
    int entries;
    size_t nameBytes;
  } rows[] = {{10, 6400}, {10, 64000}, {80, 64000}, {100000, 0}};
  std::printf("| Entries | Parts a name | Archive | Mount (median) | Index | Peak RSS |\n");
  for (const auto& row : rows) {
    // nameBytes 0: 100 directories of 1,000 files, names of two parts.
    const std::string archive = row.nameBytes == 0 ? WideArchive(100, row.entries / 100)
                                                   : DeepArchive(row.entries, row.nameBytes);
    std::vector<double> times;
    size_t memory = 0, indexed = 0;
    for (int r = 0; r < repetitions; ++r) {
      auto source = std::make_shared<veskfs::MemorySource>(archive.data(), archive.size());
      veskfs::ZipStatus status;
      const double start = Now();
      std::unique_ptr<veskfs::IFileSystem> zip = veskfs::OpenZipBackend(std::move(source), &status);
      times.push_back(Now() - start);
      if (!zip) {
        std::fprintf(stderr, "zip_deep_bench: the mount failed (%d)\n", static_cast<int>(status));
        return 1;
      }
      const veskfs::ZipIndex& index = static_cast<veskfs::ZipFileSystem&>(*zip).index();
      memory = index.MemoryBytes();
      indexed = index.size();
    }
    std::printf("| %d | %zu | %.2f MB | %.3f s | %.1f MB, %zu entries | %.1f MB |\n", row.entries,
                row.nameBytes == 0 ? 2 : row.nameBytes / 2,
                static_cast<double>(archive.size()) / 1e6, Median(times),
                static_cast<double>(memory) / 1e6, indexed,
                static_cast<double>(PeakResidentKiB()) / 1e3);
    std::fflush(stdout);
  }
  return 0;
}
