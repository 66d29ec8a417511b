#include "mount/archive_formats.h"

#include "core/error.h"
#include "fs/iso9660/iso_file_system.h"
#include "fs/zip/zip_file_system.h"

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

}  // namespace

const ArchiveFormat kArchiveFormats[] = {
    // Formats known by bytes at a fixed offset.
    {"iso9660", OpenIso},
    // Formats found by a search.
    {"zip", OpenZip},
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
