/*
 * Opens an OS file by path and serves its bytes as a ByteSource. OpenFileSource converts the path,
 * opens and measures the file, then hands the handle to a FileSource, whose destructor closes it.
 * The length is fixed when the source is made, and reads go to explicit offsets, so no file
 * position is shared between them.
 */
#include "fs/file_source.h"

#include "core/error.h"
#include "core/text.h"
#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {
namespace {

class FileSource final : public ByteSource {
 public:
  FileSource(platform::FileHandle file, uint64_t size) : ByteSource(size), file_(file) {}
  ~FileSource() override { platform::Calls().closeFile(file_); }

 private:
  bool ReadWithin(void* buffer, uint64_t count, uint64_t offset) const override {
    auto* out = static_cast<char*>(buffer);
    // In pieces a 32-bit count can carry.
    constexpr uint64_t kPiece = 1u << 30;
    while (count > 0) {
      // A count of 2.5 GiB goes out as pieces of 1 GiB, 1 GiB and 0.5 GiB.
      const uint32_t piece = static_cast<uint32_t>(count < kPiece ? count : kPiece);
      uint32_t got = 0;
      // A short read counts as failure too; the buffer may then be partly filled.
      if (platform::Calls().readAt(file_, out, piece, offset, &got) != ErrorCode::kNone ||
          got != piece)
        return false;
      out += piece;
      offset += piece;
      count -= piece;
    }
    return true;
  }

  const platform::FileHandle file_;
};

}  // namespace

std::shared_ptr<const ByteSource> OpenFileSource(const char* path) {
  if (path == nullptr || path[0] == '\0') return Fail(ErrorCode::kBadArgument, nullptr);
  PathString text = NormalizedCopy(path);
  OsString osPath;
  Utf8ToOs(text.c_str(), text.size(), osPath);
  // The path given was not empty, so an empty result is taken as a name that could not be
  // converted.
  if (osPath.empty()) return Fail(ErrorCode::kBadName, nullptr);
  const platform::Syscalls& os = platform::Calls();
  platform::FileHandle file = platform::kNoFile;
  // Missing, access denied, too many open files: the system says.
  platform::OpenRequest request;
  request.read = true;
  int64_t size = -1;
  const ErrorCode refused = os.openFile(osPath.c_str(), request, &file, &size);
  if (refused != ErrorCode::kNone) return Fail(refused, nullptr);
  const ErrorCode unmeasured = os.fileSize(file, &size);
  if (unmeasured != ErrorCode::kNone) {
    os.closeFile(file);
    return Fail(unmeasured, nullptr);
  }
  // No FileSource owns the handle until make_shared succeeds, so a throw here must close it or it
  // would leak.
  try {
    return std::make_shared<FileSource>(file, static_cast<uint64_t>(size));
  } catch (...) {
    os.closeFile(file);
    throw;
  }
}

}  // namespace veskfs
