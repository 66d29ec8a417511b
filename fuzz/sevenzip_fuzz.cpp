// The 7z backend on arbitrary archives: a mount either fails with a reason or
// gives an index in which every entry is found by its own name and every
// directory's range holds exactly its children; every file opens or fails to
// open, and reads (up to a bound) without reading out of bounds, with the
// solid-block cache inside its bound. Seeds: small archives 7zz makes at build
// time (fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fs/byte_source.h"
#include "fs/sevenzip/sevenzip_file_system.h"
#include "fuzz_tree.h"
#include "index_tree.h"

using namespace veskfs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::weak_ptr<const ByteSource> watched;
  {
    auto source = std::make_shared<MemorySource>(data, size);
    watched = source;
    SevenZipStatus status;
    std::unique_ptr<IFileSystem> fs = OpenSevenZipBackend(std::move(source), &status);
    FUZZ_CHECK((fs != nullptr) == (status == SevenZipStatus::kOk));
    if (fs) {
      auto& archive = static_cast<SevenZipFileSystem&>(*fs);
      const ArchiveIndex& index = archive.index();
      fuzz::CheckIndexTree(index, [&](const std::string& name) {
        std::unique_ptr<IFile> file(fs->CreateFile(name.c_str(), 0));
        if (!file) return;
        // A claimed size costs decoding up to it: files past 1 MiB are only
        // opened, so that a run stays within its time.
        if (file->Size() > (1 << 20)) return;
        char buffer[4096];
        int64_t total = 0;
        for (uint32_t n; (n = file->Read(buffer, sizeof buffer)) > 0;) total += n;
        FUZZ_CHECK(total <= file->Size());
        if (file->Seek(-1, SEEK_END) == 0) file->Read(buffer, 16);
        FUZZ_CHECK(archive.cache().HeldBytes() <= kMaxSolidCacheBytes);
      });
    }
  }
  FUZZ_CHECK(watched.expired());
  return 0;
}
