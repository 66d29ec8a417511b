// Win32 and C runtime calls behind the platform table.
//
// Paths reach this file as UTF-16 (char16_t, the same 16-bit units as the
// system's wchar_t), except the directory search pattern, which arrives as
// UTF-8. The search itself is made with the wide calls on the UTF-16 form of
// that pattern and hands its names back as UTF-8: the 8-bit search would read
// the bytes in the ANSI code page, so a name outside ASCII could neither be
// searched for nor come back intact.
//
// The C runtime reports a bad argument through its invalid-parameter handler,
// which ends the process by default. Nothing the library passes on may reach
// it: mode strings and seek origins are checked here first.
//
// The reason for a failure is read from one place, the thread's Win32 last
// error. The runtime's calls report theirs in errno, and leave the Win32 error
// of the system call under them only when there was one; where a runtime call
// fails, its errno is put into the Win32 error unless a system call already
// left one there.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: io.h and the rest take their types from it.
#include <io.h>
#include <wchar.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/utf8.h"
#include "os/os.h"

namespace veskfs::platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are the system's wide characters");

// ERROR_DIRECTORY_NOT_SUPPORTED ("an operation is not supported on a
// directory"), which not every SDK's headers name.
constexpr DWORD kIsDirectoryError = 336;

const wchar_t* Wide(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}

// Where a call on path failed: a name longer than any Windows file system
// keeps (255 units) is the reason, whatever the system says (it tells it as a
// bad name, or as a missing one), as POSIX tells it.
constexpr size_t kMaxNameUnits = 255;
bool NameTooLong(const char16_t* path) {
  size_t run = 0;
  for (; *path != 0; ++path) {
    run = (*path == u'/' || *path == u'\\') ? 0 : run + 1;
    if (run > kMaxNameUnits) return true;
  }
  return false;
}
bool KeepNameTooLong(const char16_t* path) {
  if (!NameTooLong(path)) return false;
  ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return true;
}

// Where a call on path failed for a missing path: when the nearest existing
// entry above it is a file, the reason is that a part of the path is not a
// directory, as POSIX tells it. Walks up the path on the failure only.
void KeepNotADirectory(const char16_t* path) {
  const DWORD error = ::GetLastError();
  if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND) return;
  std::wstring above(Wide(path));
  for (;;) {
    while (!above.empty() && (above.back() == L'/' || above.back() == L'\\')) above.pop_back();
    const size_t cut = above.find_last_of(L"/\\");
    if (cut == std::wstring::npos) break;
    // Asked without its '/': a file named with one after it is no entry.
    above.resize(cut == 0 ? 1 : cut);
    const DWORD attributes = ::GetFileAttributesW(above.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (cut == 0) break;
      continue;
    }
    ::SetLastError((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? error : ERROR_DIRECTORY);
    return;
  }
  ::SetLastError(error);
}

uint32_t winGetFileAttributes(const char16_t* path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) KeepNameTooLong(path);
  return static_cast<uint32_t>(attributes);
}

int winCreateDirectory(const char16_t* path) {
  if (::CreateDirectoryW(Wide(path), nullptr) != 0) return 1;
  if (!KeepNameTooLong(path)) KeepNotADirectory(path);
  return 0;
}

// The Win32 error standing for a runtime's errno value.
DWORD Win32ErrorOf(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EMFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
    case EBADF:
      return ERROR_INVALID_PARAMETER;
    case EILSEQ:
      return ERROR_NO_UNICODE_TRANSLATION;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Called where a runtime call has failed: keeps the Win32 error a system call
// left, or puts errno there. The Win32 error was cleared before the call.
void KeepRuntimeFailure() {
  if (::GetLastError() == ERROR_SUCCESS) ::SetLastError(Win32ErrorOf(errno));
}

// A Windows time (100 ns units since 1601) in seconds since 1970, rounded down.
int64_t UnixSeconds(const FILETIME& time) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  constexpr int64_t kTicksTo1970 = 116444736000000000;
  constexpr int64_t kTicksPerSecond = 10000000;
  const int64_t since = ticks - kTicksTo1970;
  return since >= 0 ? since / kTicksPerSecond : -((-since + kTicksPerSecond - 1) / kTicksPerSecond);
}

// Why opening path as a file failed, as POSIX tells it: a name too long, a
// part of the path that is a file, or a directory where a file was asked for
// (the system refuses that as access denied, or as a bad name when the path
// ends in '/').
void KeepOpenFailure(const char16_t* path) {
  if (KeepNameTooLong(path)) return;
  KeepNotADirectory(path);
  const DWORD error = ::GetLastError();
  // Only these two can be a directory's: a path that ends in '/' names no file.
  const size_t length = std::char_traits<char16_t>::length(path);
  const bool slashed = length > 0 && (path[length - 1] == u'/' || path[length - 1] == u'\\');
  if (error == ERROR_ACCESS_DENIED || slashed) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path));
    const bool directory =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ::SetLastError(directory ? kIsDirectoryError : error);
  }
}

bool IsModeString(const char16_t* mode) {
  static const char16_t* const kModes[] = {u"rb", u"wb", u"ab", u"rb+", u"wb+", u"ab+"};
  for (const char16_t* known : kModes) {
    size_t i = 0;
    while (known[i] != 0 && mode[i] == known[i]) ++i;
    if (known[i] == 0 && mode[i] == 0) return true;
  }
  return false;
}

std::FILE* winOpenStream(const char16_t* path, const char16_t* mode) {
  if (path == nullptr || mode == nullptr || !IsModeString(mode)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The runtime opens files without backup semantics, so a directory is
  // refused in every mode, as access denied; the reason given is that it is a
  // directory, as POSIX gives it.
  ::SetLastError(ERROR_SUCCESS);
  std::FILE* stream = ::_wfopen(Wide(path), Wide(mode));
  if (stream != nullptr) return stream;
  KeepRuntimeFailure();
  KeepOpenFailure(path);
  return nullptr;
}

#if defined(_UCRT)
#error "the stream directions are read from the msvcrt stream record"
#endif

// The runtime reads from and writes into one buffer whatever the stream was
// opened for: a write on a stream opened "rb" lands in the buffer of what was
// read (and reaches the file at the next flush), a read on one opened "wb"
// hands out the buffer's unwritten room. The directions a stream was opened
// for are bits of its record, which msvcrt sets at the open and never widens.
bool Reads(const std::FILE* stream) {
  return (stream->_flag & (_IOREAD | _IORW)) != 0;
}
bool Writes(const std::FILE* stream) {
  return (stream->_flag & (_IOWRT | _IORW)) != 0;
}

// A short read that did not stop at the end, and a short write, are failures.
size_t winReadStream(void* buffer, size_t size, size_t count, std::FILE* stream) {
  if (!Reads(stream)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  ::SetLastError(ERROR_SUCCESS);
  const size_t got = std::fread(buffer, size, count, stream);
  if (got < count && std::feof(stream) == 0) KeepRuntimeFailure();
  return got;
}

size_t winWriteStream(const void* buffer, size_t size, size_t count, std::FILE* stream) {
  if (!Writes(stream)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  ::SetLastError(ERROR_SUCCESS);
  const size_t put = std::fwrite(buffer, size, count, stream);
  if (put < count) KeepRuntimeFailure();
  return put;
}

// The 64-bit position: ftell would wrap to a negative number past 2 GiB.
int64_t winTellStream(std::FILE* stream) {
  ::SetLastError(ERROR_SUCCESS);
  const int64_t position = ::_ftelli64(stream);
  if (position < 0) KeepRuntimeFailure();
  return position;
}

int64_t winSizeStream(std::FILE* stream);

// The runtime drops what it has buffered before it finds that a seek goes to
// before the start: the seek fails with the stream moved past the bytes it
// had buffered. Such a seek is refused here, the stream untouched.
bool GoesBeforeTheStart(std::FILE* stream, int64_t offset, int origin) {
  if (offset >= 0) return false;
  if (origin == SEEK_SET) return true;
  const int64_t base = origin == SEEK_CUR ? ::_ftelli64(stream) : winSizeStream(stream);
  return base >= 0 && base + offset < 0;
}

int winSeekStream(std::FILE* stream, int64_t offset, int origin) {
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (GoesBeforeTheStart(stream, offset, origin)) {
    ::SetLastError(ERROR_NEGATIVE_SEEK);
    return -1;
  }
  ::SetLastError(ERROR_SUCCESS);
  // fseek wherever the offset fits its long; _fseeki64 beyond. The 32-bit
  // runtime's _fseeki64 leaves the end-of-file indicator set, which a
  // successful seek clears; a seek that fails clears it too, where a failed
  // call should leave the stream as it was.
#if !defined(_UCRT)
  const int atEnd = stream->_flag & _IOEOF;
#endif
  int result;
  if (offset >= LONG_MIN && offset <= LONG_MAX) {
    result = std::fseek(stream, static_cast<long>(offset), origin);
  } else {
    result = ::_fseeki64(stream, offset, origin);
#if !defined(_UCRT)
    if (result == 0) stream->_flag &= ~_IOEOF;
#endif
  }
  if (result != 0) {
    KeepRuntimeFailure();
#if !defined(_UCRT)
    stream->_flag |= atEnd;
#endif
  }
  return result;
}

int winEofStream(std::FILE* stream) {
  return std::feof(stream);
}

// Only a stream whose last operation was a write holds bytes in its buffer;
// they are written out first, so that the file's length counts them.
int64_t winSizeStream(std::FILE* stream) {
  ::SetLastError(ERROR_SUCCESS);
#if defined(_UCRT)
  const bool writing = true;
#else
  const bool writing = (stream->_flag & _IOWRT) != 0;
#endif
  if (writing && std::fflush(stream) != 0) {
    KeepRuntimeFailure();
    return -1;
  }
  const int64_t length = ::_filelengthi64(::_fileno(stream));
  if (length < 0) KeepRuntimeFailure();
  return length;
}

int winFlushStream(std::FILE* stream) {
  ::SetLastError(ERROR_SUCCESS);
  const int result = std::fflush(stream);
  if (result != 0) KeepRuntimeFailure();
  return result;
}

int winErrorStream(std::FILE* stream) {
  return std::ferror(stream);
}

int winCloseStream(std::FILE* stream) {
  return std::fclose(stream);
}

// Copies one entry of the wide search into the table's record, its name as
// UTF-8. Every field is written, so the record is not cleared first (it is as
// large as a page's worth of entries would be). False when the name cannot be
// converted, as one holding a lone surrogate: no UTF-8 text names it, so it
// could not be opened again, and handing out a stand-in would merge it with
// another name. It is passed over.
bool FillRecord(const _wfinddata64_t& data, FindRecord* record) {
  const size_t units = ::wcsnlen(data.name, sizeof data.name / sizeof data.name[0]);
  // At most three bytes a unit (a pair of units gives four), so 259 units and
  // the NUL always fit.
  const size_t bytes = Utf16ToUtf8(reinterpret_cast<const char16_t*>(data.name), units,
                                   record->text, kFindNameBytes - 1, kNotTextInNames);
  if (bytes == 0) return false;
  record->text[bytes] = '\0';
  record->name = record->text;
  record->nameBytes = static_cast<uint32_t>(bytes);
  record->attrib = static_cast<uint32_t>(data.attrib);
  record->timeCreate = static_cast<int64_t>(data.time_create);
  record->timeAccess = static_cast<int64_t>(data.time_access);
  record->timeWrite = static_cast<int64_t>(data.time_write);
  record->size = static_cast<int64_t>(data.size);
  return true;
}

// Continues the search until an entry converts; false at the end.
bool NextConvertible(FindHandle handle, FindRecord* record) {
  _wfinddata64_t data;
  while (::_wfindnext64(handle, &data) == 0) {
    if (FillRecord(data, record)) return true;
  }
  return false;
}

FindHandle winFindFirst(const char* pattern, FindRecord* record) {
  if (pattern == nullptr) return kNoSearch;
  const size_t bytes = std::strlen(pattern);
  std::u16string wide(bytes, u'\0');
  wide.resize(Utf8ToUtf16(pattern, bytes, &wide[0], bytes, kNotTextInNames));
  if (wide.empty()) return kNoSearch;
  _wfinddata64_t data;
  const intptr_t handle = ::_wfindfirst64(Wide(wide.c_str()), &data);
  if (handle == -1) return kNoSearch;
  if (FillRecord(data, record) || NextConvertible(handle, record)) return handle;
  ::_findclose(handle);
  return kNoSearch;
}

int winFindNext(FindHandle handle, FindRecord* record) {
  if (handle == kNoSearch) return -1;
  return NextConvertible(handle, record) ? 0 : -1;
}

int winFindClose(FindHandle handle) {
  if (handle == kNoSearch) return -1;
  return ::_findclose(handle);
}

// The record of a search carries all of it: no system call.
int winFindInfo(FindHandle handle, const FindRecord* record, FileInfo* info) {
  if (handle == kNoSearch) return -1;
  FileInfo result;
  const bool directory = (record->attrib & _A_SUBDIR) != 0;
  result.type = directory ? FileType::kDirectory : FileType::kFile;
  result.size = directory ? 0 : record->size;
  result.modified = record->timeWrite;
  if ((record->attrib & _A_RDONLY) != 0) result.flags |= kInfoReadOnly;
  if ((record->attrib & FILE_ATTRIBUTE_REPARSE_POINT) != 0) result.flags |= kInfoLink;
  *info = result;
  return 0;
}

// The Win32 errors that mean a path names nothing.
bool NamesNothing(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return true;
    default:
      return false;
  }
}

int winStatPath(const char16_t* path, FileInfo* info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data) == 0) {
    if (KeepNameTooLong(path) || !NamesNothing(::GetLastError())) return -1;
    *info = FileInfo();
    return 0;
  }
  FileInfo result;
  DWORD attributes = data.dwFileAttributes;
  uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  FILETIME written = data.ftLastWriteTime;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // The attributes are the link's own; what it leads to is read through a
    // handle, which follows it.
    result.flags |= kInfoLink;
    const HANDLE target = ::CreateFileW(
        Wide(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
      if (!NamesNothing(::GetLastError())) return -1;
      *info = result;  // a link that leads nowhere
      return 0;
    }
    BY_HANDLE_FILE_INFORMATION followed;
    const BOOL read = ::GetFileInformationByHandle(target, &followed);
    const DWORD error = ::GetLastError();
    ::CloseHandle(target);
    if (read == 0) {
      ::SetLastError(error);
      return -1;
    }
    attributes = followed.dwFileAttributes;
    size = (static_cast<uint64_t>(followed.nFileSizeHigh) << 32) | followed.nFileSizeLow;
    written = followed.ftLastWriteTime;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result.type = FileType::kDirectory;
  } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    result.type = FileType::kOther;
  } else {
    result.type = FileType::kFile;
    result.size = static_cast<int64_t>(size);
  }
  result.modified = UnixSeconds(written);
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) result.flags |= kInfoReadOnly;
  *info = result;
  return 0;
}

ErrorCode winLastError() {
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_MORE_FILES:
      return ErrorCode::kNotFound;
    case ERROR_DIRECTORY:
      return ErrorCode::kNotADirectory;
    case kIsDirectoryError:
      return ErrorCode::kIsADirectory;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
      return ErrorCode::kExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
      return ErrorCode::kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return ErrorCode::kNoSpace;
    case ERROR_WRITE_PROTECT:
      return ErrorCode::kReadOnlyFileSystem;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
    case ERROR_NEGATIVE_SEEK:
      return ErrorCode::kBadArgument;
    case ERROR_NO_UNICODE_TRANSLATION:
      return ErrorCode::kBadName;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ErrorCode::kPathTooLong;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorCode::kTooManyOpenFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ErrorCode::kOutOfMemory;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return ErrorCode::kNotSupported;
    default:
      return ErrorCode::kIo;
  }
}

// Shared for reading, writing and deletion, as the runtime's streams are (so
// an open archive does not lock its file); without backup semantics a
// directory is refused.
FileHandle winOpenFile(const char16_t* path) {
  if (path == nullptr) return kNoFile;
  const HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoFile;
  return reinterpret_cast<FileHandle>(file);
}

HANDLE HandleOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

int64_t winFileSize(FileHandle file) {
  LARGE_INTEGER size;
  if (file == kNoFile || ::GetFileSizeEx(HandleOf(file), &size) == 0) return -1;
  return static_cast<int64_t>(size.QuadPart);
}

// The offset goes in the OVERLAPPED record, so that readers sharing the handle
// never depend on its file pointer. Reading at or past the end reports
// ERROR_HANDLE_EOF: no bytes, not a failure.
int64_t winReadAt(FileHandle file, void* buffer, uint32_t count, uint64_t offset) {
  if (file == kNoFile || offset > static_cast<uint64_t>(INT64_MAX) - count) return -1;
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (::ReadFile(HandleOf(file), out + done, count - done, &n, &where) == 0) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Shared as the runtime shares a file it opens ("rb": other readers and
// writers, no deleting while open), but not inherited by programs the host
// starts. Without backup semantics a directory is refused.
FileHandle winOpenRead(const char16_t* path, int64_t* size) {
  if (path == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return kNoFile;
  }
  const HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    KeepOpenFailure(path);
    return kNoFile;
  }
  *size = ::GetFileType(file) == FILE_TYPE_DISK ? kUnmeasured : -1;
  return reinterpret_cast<FileHandle>(file);
}

int64_t winReadNext(FileHandle file, void* buffer, uint32_t count) {
  if (file == kNoFile) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  DWORD n = 0;
  if (::ReadFile(HandleOf(file), buffer, count, &n, nullptr) == 0) {
    // A pipe whose writer has gone is at its end.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<int64_t>(n);
}

int64_t winSeekFile(FileHandle file, int64_t offset, int origin) {
  static_assert(SEEK_SET == FILE_BEGIN && SEEK_CUR == FILE_CURRENT && SEEK_END == FILE_END,
                "the origins are the system's move methods");
  if (file == kNoFile) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // A pipe or a console has no position: the system would not say so.
  if (::GetFileType(HandleOf(file)) != FILE_TYPE_DISK) {
    ::SetLastError(ERROR_SEEK_ON_DEVICE);
    return -1;
  }
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (::SetFilePointerEx(HandleOf(file), distance, &position, static_cast<DWORD>(origin)) == 0)
    return -1;
  return static_cast<int64_t>(position.QuadPart);
}

int winCloseFile(FileHandle file) {
  if (file == kNoFile) return -1;
  return ::CloseHandle(HandleOf(file)) != 0 ? 0 : -1;
}

// Filled by name: an entry's place in Calls never matters.
constexpr Calls kWindowsCalls = [] {
  Calls c{};
  c.getFileAttributes = winGetFileAttributes;
  c.createDirectory = winCreateDirectory;
  c.openStream = winOpenStream;
  c.readStream = winReadStream;
  c.writeStream = winWriteStream;
  c.tellStream = winTellStream;
  c.seekStream = winSeekStream;
  c.eofStream = winEofStream;
  c.sizeStream = winSizeStream;
  c.flushStream = winFlushStream;
  c.errorStream = winErrorStream;
  c.closeStream = winCloseStream;
  c.findFirst = winFindFirst;
  c.findNext = winFindNext;
  c.findClose = winFindClose;
  c.findInfo = winFindInfo;
  c.statPath = winStatPath;
  c.lastError = winLastError;
  c.openFile = winOpenFile;
  c.fileSize = winFileSize;
  c.readAt = winReadAt;
  c.closeFile = winCloseFile;
  c.openRead = winOpenRead;
  c.readNext = winReadNext;
  c.seekFile = winSeekFile;
  return c;
}();

Calls gCalls = kWindowsCalls;

}  // namespace

Calls& calls() {
  return gCalls;
}
const Calls& defaultCalls() {
  return kWindowsCalls;
}

// Upper case, then lower case, in the invariant locale: every spelling of a
// letter folds alike, as the C library's mappings make it on POSIX. Windows'
// own names need no folding, but names inside an archive do.
uint32_t FoldCase(uint32_t codePoint) {
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return codePoint;
  wchar_t units[2];
  int count = 1;
  if (codePoint >= 0x10000) {
    char16_t high, low;
    SplitSurrogates(codePoint, &high, &low);
    units[0] = static_cast<wchar_t>(high);
    units[1] = static_cast<wchar_t>(low);
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(codePoint);
  }
  wchar_t upper[2];
  wchar_t lower[2];
  if (::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, units, count, upper, 2) != count ||
      ::LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, upper, count, lower, 2) != count)
    return codePoint;
  if (count == 2) {
    const auto high = static_cast<char16_t>(lower[0]);
    const auto low = static_cast<char16_t>(lower[1]);
    return IsSurrogatePair(high, low) ? JoinSurrogates(high, low) : codePoint;
  }
  return (lower[0] >= 0xD800 && lower[0] <= 0xDFFF) ? codePoint : lower[0];
}

// Fiber-local storage rather than thread-local: only it calls a hook as a
// thread ends, without a DllMain (and for a library linked into a program).
namespace {
void WINAPI EndOfThread(void* value) {
  auto* held = static_cast<ThreadValue*>(value);
  held->atThreadEnd(held);
}
}  // namespace

bool createThreadKey(ThreadKey* key) {
  const DWORD made = ::FlsAlloc(EndOfThread);
  if (made == FLS_OUT_OF_INDEXES) return false;
  *key = static_cast<ThreadKey>(made);
  return true;
}

void deleteThreadKey(ThreadKey key) {
  ::FlsFree(static_cast<DWORD>(key));
}

ThreadValue* threadValue(ThreadKey key) {
  return static_cast<ThreadValue*>(::FlsGetValue(static_cast<DWORD>(key)));
}

bool setThreadValue(ThreadKey key, ThreadValue* value) {
  return ::FlsSetValue(static_cast<DWORD>(key), value) != 0;
}

}  // namespace veskfs::platform
