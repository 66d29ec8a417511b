// The operating-system calls the library makes, behind one table.
//
// Everything above this layer is the same on every OS. Each OS has one source
// file that fills the table with its own calls; tests replace single entries to
// make a chosen call fail. The layer keeps no state of its own.
#ifndef VESKFS_PLATFORM_PLATFORM_H
#define VESKFS_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace veskfs::platform {

// Attribute word of an entry: all ones when there is no such entry (or it
// cannot be reached), bit 0x10 set for a directory.
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
constexpr uint32_t kDirectoryAttribute = 0x10u;

// One entry of a directory search. Only the name and the directory bit are
// read by the library; the times and the size are carried and left zero where
// the OS would have to be asked for them.
constexpr size_t kFindNameBytes = 3 * 259 + 1;  // 259 UTF-16 units as UTF-8, and a NUL
struct FindRecord {
  uint32_t attrib;
  int64_t timeCreate;
  int64_t timeAccess;
  int64_t timeWrite;
  uint32_t size;
  char name[kFindNameBytes];  // UTF-8, NUL-terminated
};

// A search handle; kNoSearch when no search is open.
using FindHandle = intptr_t;
constexpr FindHandle kNoSearch = -1;

struct Calls {
  // Attributes of the entry at path (UTF-16, NUL-terminated); follows links.
  uint32_t (*getFileAttributes)(const char16_t* path);
  // Creates one directory. Non-zero on success; fails when it exists or its
  // parent is missing.
  int (*createDirectory)(const char16_t* path);
  // UTF-8 -> UTF-16 of srcBytes bytes (no terminator). With dstUnits 0, returns
  // the units needed; otherwise the units written, 0 on failure (too small).
  int (*utf8ToUtf16)(const char* src, int srcBytes, char16_t* dst, int dstUnits);
  // UTF-16 -> UTF-8, the same conventions.
  int (*utf16ToUtf8)(const char16_t* src, int srcUnits, char* dst, int dstBytes);

  // Streams of the C runtime. openStream takes one of the mode strings "rb",
  // "wb", "ab", "rb+", "wb+", "ab+" and refuses a directory in every mode.
  std::FILE* (*openStream)(const char16_t* path, const char16_t* mode);
  size_t (*readStream)(void* buffer, size_t size, size_t count, std::FILE* stream);
  size_t (*writeStream)(const void* buffer, size_t size, size_t count, std::FILE* stream);
  // The exact 64-bit position, -1 on failure.
  int64_t (*tellStream)(std::FILE* stream);
  int (*seekStream)(std::FILE* stream, int32_t offset, int origin);
  int (*eofStream)(std::FILE* stream);
  // Takes only a stream that openStream made: it releases what openStream
  // gave the stream (on POSIX, the buffer of one opened "rb").
  int (*closeStream)(std::FILE* stream);

  // Directory search. pattern is UTF-8: a directory path up to its last '/',
  // then the start of the names wanted, then "*.*". findFirst returns kNoSearch
  // when the directory cannot be listed or no name matches; findNext returns 0
  // when it filled the record.
  FindHandle (*findFirst)(const char* pattern, FindRecord* record);
  int (*findNext)(FindHandle handle, FindRecord* record);
  int (*findClose)(FindHandle handle);
  // Byte-wise comparison of two NUL-terminated texts, 0 when equal.
  int (*compareText)(const char* a, const char* b);
};

// The table in use. Tests may overwrite entries and restore them with
// defaultCalls().
Calls& calls();
const Calls& defaultCalls();

}  // namespace veskfs::platform

#endif  // VESKFS_PLATFORM_PLATFORM_H
