// The ISO 9660 reader on arbitrary images: a mount either fails with one of
// its reasons or gives a tree in which every entry is found by its own path,
// no name is one the reader refuses, every directory lists exactly its
// entries, and every file reads (up to a bound) as many bytes as its size
// says, without reading out of bounds; the mount reads no more bytes of
// directories than the image has. Seeds: images made by genisoimage and
// xorriso at build time.
//
// Input: the image from its first descriptor on (32 KiB in); the area before
// it, which the reader never looks at, is put back as zeros, so that inputs
// stay short.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fs/iso9660/iso_file_system.h"
#include "fs/iso9660/iso_name.h"
#include "fuzz_tree.h"

using namespace veskfs;

namespace {

constexpr size_t kSystemArea = 32 * 1024;

// Walks the directory at path ("" or ending in '/'), checking each entry.
void Walk(IsoFileSystem& fs, const std::string& path, const IsoEntry& dir, bool top) {
  const IsoIndex& index = fs.index();
  const std::string dirPath = path.empty() ? "" : path.substr(0, path.size() - 1);
  const auto range = index.Children(dirPath, "");
  FUZZ_CHECK(range.second - range.first == dir.count);
  for (size_t i = range.first; i < range.second; ++i) {
    const IsoEntry& entry = index[i];
    const std::string name(index.Name(entry));
    FUZZ_CHECK(!IsIsoNameRefused(name, top));
    FUZZ_CHECK(i == range.first || index.Name(index[i - 1]) < name);
    const std::string full = path + name;
    FUZZ_CHECK(index.Find(full) == &entry);
    if (entry.IsDirectory()) {
      Walk(fs, full + "/", entry, false);
      continue;
    }
    std::unique_ptr<IFile> file(fs.CreateFile(full.c_str(), 0));
    if (!file) continue;
    char buffer[4096];
    uint64_t total = 0;
    for (uint32_t n; total < (1u << 20) && (n = file->Read(buffer, sizeof buffer)) > 0;) total += n;
    FUZZ_CHECK(total == entry.size || total == (1u << 20));
    if (file->Seek(-1, SEEK_END) == 0) FUZZ_CHECK(file->Read(buffer, 16) == (entry.size > 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the image's bytes, so that a read past them shows.
  const size_t imageSize = kSystemArea + size;
  std::unique_ptr<unsigned char[]> image(new unsigned char[imageSize]);
  std::memset(image.get(), 0, kSystemArea);
  if (size > 0) std::memcpy(image.get() + kSystemArea, data, size);
  std::weak_ptr<const ByteSource> watched;
  {
    auto source = std::make_shared<MemorySource>(image.get(), imageSize);
    watched = source;
    ErrorCode code = ErrorCode::kNone;
    std::unique_ptr<IFileSystem> fs = OpenIsoBackend(std::move(source), &code);
    FUZZ_CHECK((fs != nullptr) == (code == ErrorCode::kNone));
    FUZZ_CHECK(fs != nullptr || code == ErrorCode::kNotADirectory || code == ErrorCode::kIo ||
               code == ErrorCode::kNotSupported);
    if (fs) {
      auto& iso = static_cast<IsoFileSystem&>(*fs);
      FUZZ_CHECK(iso.index().BuildWork() <= imageSize);
      Walk(iso, "", iso.index().Top(), true);
    }
  }
  FUZZ_CHECK(watched.expired());
  return 0;
}
