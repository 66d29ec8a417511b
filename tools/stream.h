// An open file, either a file handle (system paths), a stream stub (vesk
// paths) or a standard stream (the path "-"), read and written the same way.
#ifndef VESK_STREAM_H
#define VESK_STREAM_H

#include <veskfs.h>

#include <cstdint>

namespace vesk {

class Stream {
 public:
  Stream() = default;
  explicit Stream(veskfsFileHandle* file) : file_(file) {}
  explicit Stream(StreamStub* stub) : stub_(stub) {}
  // Standard input, read as it comes, and standard output, written through
  // output.h (its failures are told once the run ends).
  static Stream StandardInput();
  static Stream StandardOutput();
  Stream(Stream&& other) noexcept { *this = static_cast<Stream&&>(other); }
  Stream& operator=(Stream&& other) noexcept;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() { Close(); }

  explicit operator bool() const {
    return file_ != nullptr || stub_ != nullptr || standard_ != kNone;
  }
  bool IsStandardOutput() const { return standard_ == kOutput; }

  // Whether a read has met the end of the file: a read that gave 0 bytes
  // without it has failed.
  bool AtEnd();
  uint32_t Read(void* buffer, uint32_t count);
  uint32_t Write(const void* buffer, uint32_t count);
  // The size, without moving the position; -1 when the library cannot tell it
  // (or it is a standard stream).
  int64_t Size();
  void Close();
  // Closes as Close does, and says whether everything written reached the
  // file; when not, the library's last error says why (for standard output,
  // output.h does).
  bool CloseChecked();

 private:
  veskfsFileHandle* file_ = nullptr;
  StreamStub* stub_ = nullptr;
  enum Standard { kNone, kInput, kOutput };
  Standard standard_ = kNone;
};

}  // namespace vesk

#endif  // VESK_STREAM_H
