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
      size_t listed = 0;
      for (size_t i = 0; i < index.size(); ++i) {
        const ZipEntry& entry = index[i];
        const std::string name(index.Name(entry));
        FUZZ_CHECK(index.Find(name) == &entry);
        if (entry.IsDirectory()) {
          const auto range = index.Children(name, "");
          for (size_t k = range.first; k < range.second; ++k)
            FUZZ_CHECK(index.Name(index[k]).substr(0, name.size() + 1) == name + "/");
          listed += range.second - range.first;
          continue;
        }
        std::unique_ptr<IFile> file(fs->CreateFile(name.c_str(), 0));
        if (!file) continue;
        char buffer[4096];
        uint64_t total = 0;
        for (uint32_t n; total < (1u << 20) && (n = file->Read(buffer, sizeof buffer)) > 0;)
          total += n;
        if (file->Seek(-1, SEEK_END) == 0) file->Read(buffer, 16);
      }
      const auto top = index.Children("", "");
      listed += top.second - top.first;
      FUZZ_CHECK(listed == index.size());  // every entry is in exactly one directory
    }
  }
  FUZZ_CHECK(archive.Released());
  return 0;
}
