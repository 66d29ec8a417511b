#include "mount/archive_formats.h"

#include "core/error.h"
#include "fs/zip/zip_file_system.h"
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

// 7z: a signature at offset 0.
std::unique_ptr<IFileSystem> OpenSevenZip(std::shared_ptr<const ByteSource> source,
                                          bool* recognised) {
  SevenZipStatus status;
  std::unique_ptr<IFileSystem> archive = OpenSevenZipBackend(std::move(source), &status);
  *recognised = archive != nullptr || status != SevenZipStatus::kNotArchive;
  return archive;
}

}  // namespace

const ArchiveFormat kArchiveFormats[] = {
    // 7z
    {"7z", OpenSevenZip},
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
