#include "fs/zip/zip_archive_file.h"

#include <cstring>

#include "core/text.h"
#include "os/os_path.h"

namespace veskfs {

ErrorCode ErrorCodeOf(ZipStatus status) {
  switch (status) {
    case ZipStatus::kOk:
      return ErrorCode::kNone;
    case ZipStatus::kNotFound:
      return ErrorCode::kNotFound;
    case ZipStatus::kNotArchive:
      return ErrorCode::kNotADirectory;
    case ZipStatus::kNotSupported:
      return ErrorCode::kNotSupported;
    case ZipStatus::kCorrupt:
    case ZipStatus::kIoError:
      break;
  }
  return ErrorCode::kIo;
}

std::shared_ptr<ZipArchiveFile> ZipArchiveFile::Open(const char* path, ZipStatus* status) {
  *status = ZipStatus::kNotFound;
  if (path == nullptr || path[0] == '\0') return Fail(ErrorCode::kBadArgument, nullptr);
  PathString text = NormalizedCopy(path);
  OsString osPath;
  Utf8ToOs(text.c_str(), text.size(), osPath);
  if (osPath.empty()) return Fail(ErrorCode::kBadName, nullptr);
  const platform::Calls& os = platform::calls();
  const platform::FileHandle file = os.openFile(osPath.c_str());
  if (file == platform::kNoFile) {
    SetErrorFromSystem();  // missing, access denied, too many open files: the system says
    return nullptr;
  }
  const int64_t size = os.fileSize(file);
  if (size < 0) {
    SetErrorFromSystem();
    os.closeFile(file);
    *status = ZipStatus::kIoError;
    return nullptr;
  }
  try {
    auto archive = std::make_shared<ZipArchiveFile>(file, static_cast<uint64_t>(size));
    *status = ZipStatus::kOk;
    return archive;
  } catch (...) {
    os.closeFile(file);
    throw;
  }
}

ZipArchiveFile::~ZipArchiveFile() {
  platform::calls().closeFile(file_);
}

bool ZipArchiveFile::ReadExact(void* buffer, uint64_t count, uint64_t offset) const {
  if (offset > size_ || count > size_ - offset) return false;
  auto* out = static_cast<char*>(buffer);
  // In pieces a 32-bit count can carry.
  constexpr uint64_t kPiece = 1u << 30;
  while (count > 0) {
    const uint32_t piece = static_cast<uint32_t>(count < kPiece ? count : kPiece);
    if (platform::calls().readAt(file_, out, piece, offset) != piece) return false;
    out += piece;
    offset += piece;
    count -= piece;
  }
  return true;
}

}  // namespace veskfs
