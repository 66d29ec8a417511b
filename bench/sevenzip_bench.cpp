// Reading the files of a 7z solid block out of order: what the solid-block
// cache saves. An archive of one solid LZMA2 block (100 files of 64 KiB, 6.25
// MiB, inside the cache's bound) is made with 7zz in a scratch directory;
// each repetition mounts it afresh (a cold cache) for each way and reads every
// file whole:
//   in order     the files as they lie in the block (the baseline)
//   reverse      the last file first
//   reverse, no cache  the same, a fresh mount for each file, as a reader
//                      without the cache pays: each file decodes the block
//                      up to its end
// Each row is the median of the per-repetition ratios to the in-order read
// of the same repetition, with their spread. Target: reverse <= 1.10.
//
//   sevenzip_bench [--repetitions=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fs/file_source.h"
#include "fs/sevenzip/sevenzip_file_system.h"

namespace {

constexpr int kFiles = 100;
constexpr size_t kFileBytes = 64 * 1024;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string FileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%03d.bin", i);
  return name;
}

// The archive, made once: files of bytes that compress some (a small
// alphabet, no period), so that decoding costs what it does in real data.
std::string MakeArchive(const std::string& dir) {
  const std::string tree = dir + "/tree";
  if (std::system(("mkdir -p '" + tree + "'").c_str()) != 0) return "";
  uint32_t seed = 15;
  std::string bytes(kFileBytes, '\0');
  for (int i = 0; i < kFiles; ++i) {
    for (char& c : bytes) {
      seed = seed * 1103515245u + 12345u;
      c = "abcdefghij \n"[(seed >> 16) % 12];
    }
    FILE* out = std::fopen((tree + "/" + FileName(i)).c_str(), "wb");
    if (out == nullptr) return "";
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  const std::string archive = dir + "/solid.7z";
  const std::string command = "cd '" + tree + "' && 7zz a -bd -bso0 -bsp0 -ms=on '" + archive +
                              "' . && rm -rf '" + tree + "'";
  return std::system(command.c_str()) == 0 ? archive : "";
}

std::unique_ptr<veskfs::IFileSystem> Mount(const std::string& archive) {
  veskfs::SevenZipStatus status;
  auto fs = veskfs::OpenSevenZipBackend(veskfs::OpenFileSource(archive.c_str()), &status);
  if (!fs) {
    std::fprintf(stderr, "sevenzip_bench: cannot mount %s\n", archive.c_str());
    std::exit(1);
  }
  return fs;
}

void ReadWhole(veskfs::IFileSystem& fs, int i, std::vector<char>& buffer) {
  std::unique_ptr<veskfs::IFile> file(fs.CreateFile(FileName(i).c_str(), 0));
  if (!file || file->Read(buffer.data(), static_cast<uint32_t>(buffer.size())) != kFileBytes) {
    std::fprintf(stderr, "sevenzip_bench: cannot read %s\n", FileName(i).c_str());
    std::exit(1);
  }
}

// Seconds to read every file, in the order given, one mount for all or a
// fresh one for each.
double Time(const std::string& archive, bool reverse, bool mountEach) {
  std::vector<char> buffer(kFileBytes + 1);
  const double start = Now();
  std::unique_ptr<veskfs::IFileSystem> fs = Mount(archive);
  for (int k = 0; k < kFiles; ++k) {
    if (mountEach) fs = Mount(archive);
    ReadWhole(*fs, reverse ? kFiles - 1 - k : k, buffer);
  }
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--repetitions=", 14) == 0) repetitions = std::atoi(argv[i] + 14);
  }
  char scratch[] = "/tmp/veskfs-sevenzip-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const std::string archive = MakeArchive(scratch);
  if (archive.empty()) {
    std::fprintf(stderr, "sevenzip_bench: 7zz could not make the archive\n");
    return 1;
  }
  std::vector<double> inOrder, reverse, uncached;
  std::vector<double> reverseRatio, uncachedRatio;
  for (int r = 0; r < repetitions; ++r) {
    // The way that goes first turns with the repetition.
    double a, b, c;
    if (r % 2 == 0) {
      a = Time(archive, false, false);
      b = Time(archive, true, false);
    } else {
      b = Time(archive, true, false);
      a = Time(archive, false, false);
    }
    c = Time(archive, true, true);
    inOrder.push_back(a);
    reverse.push_back(b);
    uncached.push_back(c);
    reverseRatio.push_back(b / a);
    uncachedRatio.push_back(c / a);
  }
  const auto spread = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return std::make_pair(v.front(), v.back());
  };
  std::printf("7z solid block: %d files of %zu KiB, one LZMA2 block; %d repetitions\n", kFiles,
              kFileBytes / 1024, repetitions);
  std::printf("%-22s %10s %8s %17s\n", "way", "median ms", "ratio", "ratio spread");
  std::printf("%-22s %10.1f %8.2f %17s\n", "in order", Median(inOrder) * 1000, 1.0, "-");
  const auto rs = spread(reverseRatio);
  std::printf("%-22s %10.1f %8.2f %8.2f - %-6.2f (target <= 1.10)\n", "reverse",
              Median(reverse) * 1000, Median(reverseRatio), rs.first, rs.second);
  const auto us = spread(uncachedRatio);
  std::printf("%-22s %10.1f %8.2f %8.2f - %-6.2f\n", "reverse, no cache", Median(uncached) * 1000,
              Median(uncachedRatio), us.first, us.second);
  std::system(("rm -rf '" + std::string(scratch) + "'").c_str());
  return 0;
}
