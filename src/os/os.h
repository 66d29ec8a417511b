// The operating-system calls the library makes, behind one table.
//
// Everything above this layer is the same on every OS. Each OS has one source
// file that fills the table with its own calls; tests replace single entries to
// make a chosen call fail. The layer keeps no state of its own.
#ifndef VESKFS_OS_OS_H
#define VESKFS_OS_OS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/error.h"
#include "core/file_info.h"
#include "core/utf8.h"

namespace veskfs::platform {

// Attribute word of an entry: all ones when there is no such entry (or it
// cannot be reached), bit 0x10 set for a directory.
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
constexpr uint32_t kDirectoryAttribute = 0x10u;

// One entry of a directory search. The library reads the name, its length
// and the directory bit; findInfo reads the rest. The times (seconds since
// 1970 UTC) and the size are left zero where the OS would have to be asked for
// them. The name is where the search keeps it: in text when it had to be made
// (converted), else in the OS's own entry. Either stays valid until the next
// findNext or findClose of the search, and no longer.
constexpr size_t kFindNameBytes = 3 * 259 + 1;  // 259 UTF-16 units as UTF-8, and a NUL
struct FindRecord {
  uint32_t attrib;
  int64_t timeCreate;
  int64_t timeAccess;
  int64_t timeWrite;
  int64_t size;
  uint32_t nameBytes;         // the length of name, its NUL left out
  const char* name;           // UTF-8, NUL-terminated
  char text[kFindNameBytes];  // room for a name the search makes
};

// A search handle; kNoSearch when no search is open.
using FindHandle = intptr_t;
constexpr FindHandle kNoSearch = -1;

// What openRead gives for a regular file whose length it did not ask for.
constexpr int64_t kUnmeasured = -2;

// A file open for reading at chosen offsets; kNoFile when none is open.
using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

// The unit of a path as the OS takes it: UTF-16 on Windows; elsewhere the
// bytes themselves, which the OS takes as they are, so that a path needs no
// conversion there. Paths given to the table are NUL-terminated, in this form.
#ifdef _WIN32
using PathUnit = char16_t;
#else
using PathUnit = char;
#endif

struct Calls {
  // Attributes of the entry at path; follows links.
  uint32_t (*getFileAttributes)(const PathUnit* path);
  // Creates one directory. Non-zero on success; fails when it exists or its
  // parent is missing.
  int (*createDirectory)(const PathUnit* path);

  // Streams of the C runtime. openStream takes one of the mode strings "rb",
  // "wb", "ab", "rb+", "wb+", "ab+" and refuses a directory in every mode.
  // As in C, a read that follows a write (or a write that follows a read)
  // needs a seek or a flush between them; the caller makes it.
  std::FILE* (*openStream)(const PathUnit* path, const char16_t* mode);
  // A stream opened for writing only reads nothing, and one opened for reading
  // only writes nothing: 0, and the stream's buffer is left as it was.
  size_t (*readStream)(void* buffer, size_t size, size_t count, std::FILE* stream);
  size_t (*writeStream)(const void* buffer, size_t size, size_t count, std::FILE* stream);
  // The exact 64-bit position, -1 on failure.
  int64_t (*tellStream)(std::FILE* stream);
  // 0 on success; on failure non-zero, the position unchanged.
  int (*seekStream)(std::FILE* stream, int64_t offset, int origin);
  int (*eofStream)(std::FILE* stream);
  // The length of the stream's file as a reader of the stream would see it:
  // bytes still in the stream's buffer included (they are written out first).
  // The position and the end-of-file state stay as they are. -1 on failure.
  int64_t (*sizeStream)(std::FILE* stream);
  // Hands what the stream has buffered to the OS; 0 on success.
  int (*flushStream)(std::FILE* stream);
  // Non-zero once a read or a write of the stream has failed (its error
  // indicator); only a clearerr, which the library never makes, resets it.
  int (*errorStream)(std::FILE* stream);
  // Takes only a stream that openStream made: it releases what openStream
  // gave the stream (with glibc, its buffer).
  int (*closeStream)(std::FILE* stream);

  // Directory search. pattern is UTF-8: a directory path up to its last '/',
  // then the start of the names wanted, then "*.*". findFirst returns kNoSearch
  // when the directory cannot be listed or no name matches; findNext returns 0
  // when it filled the record.
  FindHandle (*findFirst)(const char* pattern, FindRecord* record);
  int (*findNext)(FindHandle handle, FindRecord* record);
  int (*findClose)(FindHandle handle);
  // Fills *info for the entry of the record that the search last filled; on
  // Windows from the record alone, without a further system call. Links are
  // followed. 0 on success; -1, *info untouched, on failure.
  int (*findInfo)(FindHandle handle, const FindRecord* record, FileInfo* info);

  // Fills *info for the entry at path, following
  // links; kInfoLink is set when path itself is a link. A path that names
  // nothing (no such entry, or a part of it is not a directory) is an answer:
  // type kMissing, 0 returned. -1, *info untouched, when the OS would not say.
  int (*statPath)(const PathUnit* path, FileInfo* info);

  // Why the last call of this table that failed on this thread failed (errno,
  // GetLastError) in the library's terms; kIo for a reason it has no code for.
  // Valid straight after the failing call, before any other.
  ErrorCode (*lastError)();

  // Files read by offset (archives): one open file serves any number of
  // readers, since no read moves a position that another one depends on.
  // openFile opens an existing file for reading, kNoFile for anything else (a
  // directory included).
  FileHandle (*openFile)(const PathUnit* path);
  // The size in bytes, -1 on failure.
  int64_t (*fileSize)(FileHandle file);
  // Reads up to count bytes from offset: the bytes read (fewer only at the end
  // of the file), -1 on failure.
  int64_t (*readAt)(FileHandle file, void* buffer, uint32_t count, uint64_t offset);
  // Releases the file, whatever it reports; 0 on success.
  int (*closeFile)(FileHandle file);

  // Files opened for reading only, which the library reads through a buffer
  // of its own with readNext and seekFile (closed with closeFile, measured
  // with fileSize). openRead opens an existing file for reading, sharing it
  // with other readers and writers as openStream does, and refuses a
  // directory (the reason: it is one). *size is the length of a regular file,
  // or kUnmeasured where the open does not give it (Windows: asking is one
  // more call, which a file read whole does not need); -1 for anything else
  // (a device, a pipe).
  FileHandle (*openRead)(const PathUnit* path, int64_t* size);
  // One read of the OS at the file's own position, which moves: the bytes read,
  // 0 at the end, -1 on failure.
  int64_t (*readNext)(FileHandle file, void* buffer, uint32_t count);
  // Moves the file's own position as fseek's origins do: the new position, or
  // -1 on failure with the position unchanged.
  int64_t (*seekFile)(FileHandle file, int64_t offset, int origin);
};

// What the C runtime's feof gives for a stream that has run into its end
// (msvcrt gives its flag bit as it is): files the library reads through its
// own buffer report the end with the same value.
#ifdef _WIN32
constexpr int32_t kEndOfFileIndicator = _IOEOF;
#else
constexpr int32_t kEndOfFileIndicator = 1;
#endif

// Whether the file system takes names that differ only in case for different
// entries. Windows' does not: there a case-insensitive lookup has nothing to do.
#ifdef _WIN32
constexpr bool kNamesDifferByCase = false;
#else
constexpr bool kNamesDifferByCase = true;
#endif

// What a name that is not valid UTF-8 (or UTF-16) is, in the conversions of
// paths and names (os_path.h). POSIX names are bytes, not text: every byte is
// kept, so that every name the OS lists can be opened again. Windows names are
// UTF-16 text: a text that is not valid does not convert, since any stand-in
// would name what another text names.
#ifdef _WIN32
constexpr NotText kNotTextInNames = NotText::kRefuse;
#else
constexpr NotText kNotTextInNames = NotText::kKeepBytes;
#endif

// How many bytes at the start of a UTF-8 path name a drive: they belong to the
// root, so their ':' never separates a directory from a name. On Windows "X:",
// X an ASCII letter; POSIX paths have no drives ("Z:" is a directory so named).
inline size_t DriveNameLength(const char* path) {
#ifdef _WIN32
  const char letter = path[0];
  const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return isLetter && path[1] == ':' ? 2 : 0;
#else
  (void)path;
  return 0;
#endif
}

// The simple case fold of one Unicode code point, from the OS's case mappings
// (lower case of the upper case, so that every spelling of a letter folds
// alike); code points without a mapping, and surrogates, come back as they
// are. Asked where names differ by case: the file system's where
// kNamesDifferByCase, and an archive's everywhere.
uint32_t FoldCase(uint32_t codePoint);

// The table in use. Tests may overwrite entries and restore them with
// defaultCalls().
Calls& calls();
const Calls& defaultCalls();

}  // namespace veskfs::platform

namespace veskfs {
// Stores the reason the OS gives for the last failing call of the table on
// this thread (errno, GetLastError), in the library's terms.
void SetErrorFromSystem() noexcept;
}  // namespace veskfs

namespace veskfs::platform {

// A pointer of its own for every thread, under a key, with a hook the OS
// calls as a thread ends (for a pointer that is set), on that thread. The
// pointer is a ThreadValue, which names its own hook, so that the OS's calling
// convention for the hook stays in this layer. These are not in the table:
// they are asked for every name handed out and given back, where a call
// through the table would cost more than the rest of the step.
struct ThreadValue {
  void (*atThreadEnd)(ThreadValue* self) = nullptr;
};
using ThreadKey = uintptr_t;
// False when the OS has no key left.
bool createThreadKey(ThreadKey* key);
// From then on no hook of the key runs as a thread ends; what the threads
// held under it is the caller's to release (the OS may also run the hooks
// of the values still set, once, within the call: they must allow that).
void deleteThreadKey(ThreadKey key);
// The calling thread's pointer, null until it sets one.
ThreadValue* threadValue(ThreadKey key);
// False, nothing set, when the OS cannot hold it.
bool setThreadValue(ThreadKey key, ThreadValue* value);

}  // namespace veskfs::platform

#endif  // VESKFS_OS_OS_H
