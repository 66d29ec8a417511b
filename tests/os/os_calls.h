// The platform table's entries as these tests read them: each result in one
// value (a file or kNoFile, a count, a position or -1, 0 or -1 for a status),
// and the reason of the last failed call kept for lastError(). Every call goes
// to the table's entry of the same name; a search takes the pattern the
// directory search is asked for (a directory up to its last '/', the start of
// the names wanted, "*.*").
#ifndef VESKFS_TESTS_OS_OS_CALLS_H
#define VESKFS_TESTS_OS_OS_CALLS_H

#include <gtest/gtest.h>

#include <string>

#include "os/os.h"

namespace veskfs::platform {

// The request the library makes for one of C's mode names: "rb", "wb", "ab",
// "rb+", "wb+", "ab+".
inline OpenRequest RequestOf(const std::string& mode) {
  OpenRequest request;
  const bool both = mode.size() == 3;
  request.read = mode[0] == 'r' || both;
  request.write = mode[0] != 'r' || both;
  request.create = mode[0] != 'r';
  request.truncate = mode[0] == 'w';
  request.append = mode[0] == 'a';
  return request;
}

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

  // Opened as the request asks; *size, when given, receives what the open
  // told of the length.
  FileHandle openFile(const PathUnit* path, const OpenRequest& request,
                      int64_t* size = nullptr) const {
    FileHandle file = kNoFile;
    int64_t length = 0;
    const bool opened = Keep(Calls().openFile(path, request, &file, &length)) == ErrorCode::kNone;
    if (opened && size != nullptr) *size = length;
    return opened ? file : kNoFile;
  }
  // Opened for reading only.
  FileHandle openFile(const PathUnit* path) const {
    OpenRequest request;
    request.read = true;
    return openFile(path, request);
  }
  int64_t fileSize(FileHandle file) const {
    int64_t size = -1;
    return Keep(Calls().fileSize(file, &size)) == ErrorCode::kNone ? size : -1;
  }
  int64_t readAt(FileHandle file, void* buffer, uint32_t count, uint64_t offset) const {
    uint32_t done = 0;
    return Keep(Calls().readAt(file, buffer, count, offset, &done)) == ErrorCode::kNone
               ? int64_t{done}
               : -1;
  }
  int closeFile(FileHandle file) const {
    return Keep(Calls().closeFile(file)) == ErrorCode::kNone ? 0 : -1;
  }
  int64_t readNext(FileHandle file, void* buffer, uint32_t count) const {
    uint32_t done = 0;
    return Keep(Calls().readNext(file, buffer, count, &done)) == ErrorCode::kNone ? int64_t{done}
                                                                                  : -1;
  }
  // The bytes written; -1 when the OS refused (some may have been written).
  int64_t writeNext(FileHandle file, const void* buffer, uint32_t count) const {
    uint32_t done = 0;
    return Keep(Calls().writeNext(file, buffer, count, &done)) == ErrorCode::kNone ? int64_t{done}
                                                                                   : -1;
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
