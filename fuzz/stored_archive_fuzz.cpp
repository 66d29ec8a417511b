// The flat archive formats (PAK, WAD, GRP, HOG, MVL, SLB, VDF) on arbitrary
// bytes: every parser reads every input. A mount either fails with a reason
// or gives a tree in which every listed entry is found by its own name as
// what it was listed as, no name leaves the archive, and every file opens or
// fails to open, reading (up to a bound) without reading out of bounds.
// Seeds: the sample archives of each format, written at build time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/path.h"
#include "fs/byte_source.h"
#include "fs/grp/grp_archive.h"
#include "fs/hog/hog_archive.h"
#include "fs/mvl/mvl_archive.h"
#include "fs/pak/pak_archive.h"
#include "fs/slb/slb_archive.h"
#include "fs/vdf/vdf_archive.h"
#include "fs/wad/wad_archive.h"
#include "fuzz_tree.h"

using namespace veskfs;

namespace {

using Open = std::unique_ptr<IFileSystem> (*)(std::shared_ptr<const ByteSource>, ArchiveStatus*);
constexpr Open kFormats[] = {OpenPakBackend, OpenWadBackend, OpenGrpBackend, OpenHogBackend,
                             OpenMvlBackend, OpenSlbBackend, OpenVdfBackend};

std::string TakeName(char* array) {
  std::string text(array);
  delete[] array;
  return text;
}

// Walks dir ("" or ending in '/'); *listed counts the entries seen.
void Walk(IFileSystem& fs, const std::string& dir, size_t depth, size_t* listed) {
  FUZZ_CHECK(depth <= 70);  // a VDF reads 64 levels at most
  std::unique_ptr<IFileEnum> listing(fs.CreateEnum(dir.c_str()));
  FUZZ_CHECK(listing != nullptr);
  while (listing->MoveNext()) {
    char* array = nullptr;
    FUZZ_CHECK(listing->GetName(&array));
    const std::string name = TakeName(array);
    FUZZ_CHECK(!name.empty() && name.find('/') == std::string::npos && !IsDotOrDotDot(name));
    const std::string path = dir + name;
    ++*listed;
    FileInfo info;
    FUZZ_CHECK(fs.Stat(path.c_str(), &info));
    if (listing->IsDirectory()) {
      FUZZ_CHECK(info.type == FileType::kDirectory);
      Walk(fs, path + "/", depth + 1, listed);
      continue;
    }
    FUZZ_CHECK(info.type == FileType::kFile);
    std::unique_ptr<IFile> file(fs.CreateFile(path.c_str(), 0));
    if (!file) continue;
    FUZZ_CHECK(file->Size() == info.size);
    char buffer[4096];
    uint64_t total = 0;
    for (uint32_t n; total < (1u << 20) && (n = file->Read(buffer, sizeof buffer)) > 0;) total += n;
    FUZZ_CHECK(total == static_cast<uint64_t>(info.size) || total >= (1u << 20));
    if (file->Seek(-1, SEEK_END) == 0) file->Read(buffer, 16);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const Open open : kFormats) {
    std::weak_ptr<const ByteSource> watched;
    {
      auto source = std::make_shared<MemorySource>(data, size);
      watched = source;
      ArchiveStatus status;
      std::unique_ptr<IFileSystem> fs = open(std::move(source), &status);
      FUZZ_CHECK((fs != nullptr) == (status == ArchiveStatus::kOk));
      if (fs) {
        size_t listed = 0;
        Walk(*fs, "", 0, &listed);
      }
    }
    FUZZ_CHECK(watched.expired());  // nothing holds the bytes once all is gone
  }
  return 0;
}
