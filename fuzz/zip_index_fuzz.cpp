// The central-directory parser on arbitrary archives: a mount either fails
// with a reason or gives an index in which every entry is found by its own
// name, every directory's range holds exactly its children, and every file
// opens or fails to open, reading (up to a bound) without reading out of
// bounds. Seeds: small archives made by the zip tool.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fs/zip/zip_file_system.h"
#include "fuzz_tree.h"
#include "index_tree.h"
#include "memory_archive.h"

using namespace veskfs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemoryArchive archive;
  {
    ZipStatus status;
    std::unique_ptr<IFileSystem> fs = archive.Mount(data, size, &status);
    FUZZ_CHECK((fs != nullptr) == (status == ZipStatus::kOk));
    if (fs) {
      const ZipIndex& index = static_cast<ZipFileSystem&>(*fs).index();
      fuzz::CheckIndexTree(index, [&](const std::string& name) {
        std::unique_ptr<IFile> file(fs->CreateFile(name.c_str(), 0));
        if (!file) return;
        char buffer[4096];
        uint64_t total = 0;
        for (uint32_t n; total < (1u << 20) && (n = file->Read(buffer, sizeof buffer)) > 0;)
          total += n;
        if (file->Seek(-1, SEEK_END) == 0) file->Read(buffer, 16);
      });
    }
  }
  FUZZ_CHECK(archive.Released());
  return 0;
}
