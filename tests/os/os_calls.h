// The platform table's entries as these tests read them: each result in one
// value (a stream or null, a count, a position or -1, 0 or -1 for a status),
// and the reason of the last failed call kept for lastError(). Every call goes
// to the table's entry of the same name; a search takes the pattern the
// directory search is asked for (a directory up to its last '/', the start of
// the names wanted, "*.*").
#ifndef VESKFS_TESTS_OS_OS_CALLS_H
#define VESKFS_TESTS_OS_OS_CALLS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "os/os.h"

namespace veskfs::platform {

class TestCalls {
 public:
  FileType pathType(const PathUnit* path) const {
    FileType type = FileType::kOther;
    const ErrorCode failed = Keep(Calls().pathType(path, &type));
    EXPECT_TRUE((failed == ErrorCode::kNone) == (type != FileType::kMissing))
        << "kMissing is the answer of a failure, and only of one";
    return type;
  }
  int createDirectory(const PathUnit* path) const {
    return Keep(Calls().createDirectory(path)) == ErrorCode::kNone ? 1 : 0;
  }

  std::FILE* openStream(const PathUnit* path, const char16_t* mode) const {
    std::string narrow;
    for (; *mode != 0; ++mode) narrow += static_cast<char>(*mode);
    std::FILE* stream = nullptr;
    return Keep(Calls().openStream(path, narrow.c_str(), &stream)) == ErrorCode::kNone ? stream
                                                                                       : nullptr;
  }
  size_t readStream(void* buffer, size_t size, size_t count, std::FILE* stream) const {
    size_t done = 0;
    Keep(Calls().readStream(buffer, size, count, stream, &done));
    return done;
  }
  size_t writeStream(const void* buffer, size_t size, size_t count, std::FILE* stream) const {
    size_t done = 0;
    Keep(Calls().writeStream(buffer, size, count, stream, &done));
    return done;
  }
  int64_t tellStream(std::FILE* stream) const {
    int64_t position = -1;
    return Keep(Calls().tellStream(stream, &position)) == ErrorCode::kNone ? position : -1;
  }
  int seekStream(std::FILE* stream, int64_t offset, int origin) const {
    return Keep(Calls().seekStream(stream, offset, origin)) == ErrorCode::kNone ? 0 : -1;
  }
  int eofStream(std::FILE* stream) const { return Calls().eofStream(stream); }
  int64_t sizeStream(std::FILE* stream) const {
    int64_t size = -1;
    return Keep(Calls().sizeStream(stream, &size)) == ErrorCode::kNone ? size : -1;
  }
  int flushStream(std::FILE* stream) const {
    return Keep(Calls().flushStream(stream)) == ErrorCode::kNone ? 0 : EOF;
  }
  int errorStream(std::FILE* stream) const { return Calls().errorStream(stream); }
  int closeStream(std::FILE* stream) const {
    return Keep(Calls().closeStream(stream)) == ErrorCode::kNone ? 0 : EOF;
  }

  FindHandle findFirst(const char* pattern, FindRecord* record) const {
    std::string text(pattern);
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, "*.*") == 0)
      text.resize(text.size() - 3);
    const size_t cut = text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1;
    return Calls().findFirst(text.substr(0, cut).c_str(), text.substr(cut).c_str(), record);
  }
  int findNext(FindHandle handle, FindRecord* record) const {
    return Calls().findNext(handle, record) ? 0 : -1;
  }
  int findClose(FindHandle handle) const {
    return Keep(Calls().findClose(handle)) == ErrorCode::kNone ? 0 : -1;
  }
  int findInfo(FindHandle handle, const FindRecord* record, FileInfo* info) const {
    return Keep(Calls().findInfo(handle, record, info)) == ErrorCode::kNone ? 0 : -1;
  }
  int statPath(const PathUnit* path, FileInfo* info) const {
    return Keep(Calls().statPath(path, info)) == ErrorCode::kNone ? 0 : -1;
  }

  FileHandle openFile(const PathUnit* path) const {
    FileHandle file = kNoFile;
    return Keep(Calls().openFile(path, &file)) == ErrorCode::kNone ? file : kNoFile;
  }
  int64_t fileSize(FileHandle file) const {
    int64_t size = -1;
    return Keep(Calls().fileSize(file, &size)) == ErrorCode::kNone ? size : -1;
  }
  int64_t readAt(FileHandle file, void* buffer, uint32_t count, uint64_t offset) const {
    uint32_t done = 0;
    return Keep(Calls().readAt(file, buffer, count, offset, &done)) == ErrorCode::kNone ? done : -1;
  }
  int closeFile(FileHandle file) const {
    return Keep(Calls().closeFile(file)) == ErrorCode::kNone ? 0 : -1;
  }
  FileHandle openRead(const PathUnit* path, int64_t* size) const {
    FileHandle file = kNoFile;
    return Keep(Calls().openRead(path, &file, size)) == ErrorCode::kNone ? file : kNoFile;
  }
  int64_t readNext(FileHandle file, void* buffer, uint32_t count) const {
    uint32_t done = 0;
    return Keep(Calls().readNext(file, buffer, count, &done)) == ErrorCode::kNone ? done : -1;
  }
  int64_t seekFile(FileHandle file, int64_t offset, int origin) const {
    int64_t position = -1;
    return Keep(Calls().seekFile(file, offset, origin, &position)) == ErrorCode::kNone ? position
                                                                                       : -1;
  }

  // The reason the last call above that failed gave.
  ErrorCode lastError() const { return last_; }

 private:
  ErrorCode Keep(ErrorCode reason) const {
    if (reason != ErrorCode::kNone) last_ = reason;
    return reason;
  }
  mutable ErrorCode last_ = ErrorCode::kNone;
};

// One for every test of this folder; lastError() is its own.
inline const TestCalls& calls() {
  static const TestCalls table;
  return table;
}

}  // namespace veskfs::platform

#endif  // VESKFS_TESTS_OS_OS_CALLS_H
