#include "mount/archive_formats.h"

#include "core/error.h"
#include "fs/iso9660/iso_file_system.h"
#include "fs/zip/zip_file_system.h"
// The flat archive formats.
#include "fs/grp/grp_archive.h"
#include "fs/hog/hog_archive.h"
#include "fs/mvl/mvl_archive.h"
#include "fs/pak/pak_archive.h"
#include "fs/slb/slb_archive.h"
#include "fs/vdf/vdf_archive.h"
#include "fs/wad/wad_archive.h"
// 7z
#include "fs/sevenzip/sevenzip_file_system.h"

namespace veskfs {
namespace {

std::unique_ptr<IFileSystem> OpenZip(std::shared_ptr<const ByteSource> source, bool* recognised) {
  ZipStatus status;
  std::unique_ptr<IFileSystem> zip = OpenZipBackend(std::move(source), &status);
  *recognised = zip != nullptr || status != ZipStatus::kNotArchive;
  return zip;
}

// ISO 9660: "CD001" in the descriptor at 32 KiB.
std::unique_ptr<IFileSystem> OpenIso(std::shared_ptr<const ByteSource> source, bool* recognised) {
  ErrorCode code;
  std::unique_ptr<IFileSystem> iso = OpenIsoBackend(std::move(source), &code);
  *recognised = iso != nullptr || code != ErrorCode::kNotADirectory;
  return iso;
}

// A backend that says why it opened nothing, as a table's entry.
template <std::unique_ptr<IFileSystem> (*Open)(std::shared_ptr<const ByteSource>, ArchiveStatus*)>
std::unique_ptr<IFileSystem> OpenBackend(std::shared_ptr<const ByteSource> source,
                                         bool* recognised) {
  ArchiveStatus status;
  std::unique_ptr<IFileSystem> fs = Open(std::move(source), &status);
  *recognised = fs != nullptr || status != ArchiveStatus::kNotArchive;
  return fs;
}

}  // namespace

const ArchiveFormat kArchiveFormats[] = {
    // Formats known by bytes at a fixed offset.
    {"iso9660", OpenIso},
    // The flat archive formats, each by its signature at the start.
    {"pak", OpenBackend<OpenPakBackend>},
    {"wad", OpenBackend<OpenWadBackend>},
    {"grp", OpenBackend<OpenGrpBackend>},
    {"hog", OpenBackend<OpenHogBackend>},
    {"mvl", OpenBackend<OpenMvlBackend>},
    {"vdf", OpenBackend<OpenVdfBackend>},
    // (end of the flat archive formats)
    // 7z: a signature at offset 0.
    {"7z", OpenBackend<OpenSevenZipBackend>},
    // Formats found by a search.
    {"zip", OpenZip},
    // SLB has no signature, only a shape: tried after every format that has
    // one, so that no archive of another is ever taken for it.
    {"slb", OpenBackend<OpenSlbBackend>},
};
const size_t kArchiveFormatCount = sizeof(kArchiveFormats) / sizeof(kArchiveFormats[0]);

std::unique_ptr<IFileSystem> OpenArchive(std::shared_ptr<const ByteSource> source,
                                         const ArchiveFormat** format) {
  for (size_t i = 0; i < kArchiveFormatCount; ++i) {
    bool recognised = false;
    const ErrorOnEntry entry;  // a format that does not recognise the bytes says nothing
    std::unique_ptr<IFileSystem> fs = kArchiveFormats[i].open(source, &recognised);
    if (fs) {
      if (format != nullptr) *format = &kArchiveFormats[i];
      return fs;
    }
    if (recognised) return nullptr;  // the format said why
    entry.Restore();
  }
  return Fail(ErrorCode::kNotADirectory, nullptr);
}

}  // namespace veskfs
