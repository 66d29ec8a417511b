/*
 * Opens an archive by path, measures it once and serves bounds-checked reads from it. Open
 * converts the path to the system's form, then gives the handle and size to a shared object whose
 * destructor closes the handle. ReadExact takes its offset from the caller and changes no member.
 */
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
  // Each return before the file is open leaves *status at kNotFound, whatever last error it sets.
  if (path == nullptr || path[0] == '\0') return Fail(ErrorCode::kBadArgument, nullptr);
  PathString text = NormalizedCopy(path);
  OsString osPath;
  Utf8ToOs(text.c_str(), text.size(), osPath);
  if (osPath.empty()) return Fail(ErrorCode::kBadName, nullptr);
  const platform::Syscalls& os = platform::Calls();
  platform::FileHandle file = platform::kNoFile;
  // Missing, access denied, too many open files: the system says.
  const ErrorCode refused = os.openFile(osPath.c_str(), &file);
  if (refused != ErrorCode::kNone) return Fail(refused, nullptr);
  int64_t size = -1;
  const ErrorCode unmeasured = os.fileSize(file, &size);
  if (unmeasured != ErrorCode::kNone) {
    SetError(unmeasured);
    os.closeFile(file);
    *status = ZipStatus::kIoError;
    return nullptr;
  }
  // Until the object exists nothing owns the handle, so a failed allocation must close it before
  // the exception goes on.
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
  platform::Calls().closeFile(file_);
}

bool ZipArchiveFile::ReadExact(void* buffer, uint64_t count, uint64_t offset) const {
  // Subtracting avoids a sum that could wrap: with size 100 and offset 90, a count of 20 exceeds
  // the 10 bytes left and fails.
  if (offset > size_ || count > size_ - offset) return false;
  auto* out = static_cast<char*>(buffer);
  // In pieces a 32-bit count can carry.
  constexpr uint64_t kPiece = 1u << 30;
  while (count > 0) {
    // A count of 2.5 GiB goes out as reads of 1, 1 and 0.5 GiB.
    const uint32_t piece = static_cast<uint32_t>(count < kPiece ? count : kPiece);
    uint32_t got = 0;
    if (platform::Calls().readAt(file_, out, piece, offset, &got) != ErrorCode::kNone ||
        got != piece)
      return false;
    out += piece;
    offset += piece;
    count -= piece;
  }
  return true;
}

}  // namespace veskfs
