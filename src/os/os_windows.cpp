// Win32 calls (and the C runtime's directory search) behind the platform table.
//
// Paths reach this file as UTF-16 (char16_t, the same 16-bit units as the
// system's wchar_t), except the directory of a search and the start of the
// names wanted, which arrive as UTF-8. The search itself is made with the wide
// calls on the UTF-16 form of its pattern (the directory, the start, "*.*")
// and hands its names back as UTF-8: the 8-bit search would read the bytes in
// the ANSI code page, so a name outside ASCII could neither be searched for
// nor come back intact.
//
// Files are the system's own handles; of the C runtime only the directory
// search is used. The runtime reports a bad argument through its
// invalid-parameter handler, which ends the process by default: nothing the
// library passes on may reach it.
//
// The reason for a failure is the thread's Win32 last error, made into the
// library's terms by ErrorOf where the call failed; the search's runtime calls
// report theirs in errno (ErrnoReason).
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
#include <vector>

#include "core/text.h"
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

ErrorCode ErrorOf(DWORD error);
ErrorCode LastWin32() {
  return ErrorOf(::GetLastError());
}

ErrorCode winPathType(const char16_t* path, FileType* type) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    KeepNameTooLong(path);
    *type = FileType::kMissing;
    return LastWin32();
  }
  *type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::kDirectory : FileType::kFile;
  return ErrorCode::kNone;
}

ErrorCode winCreateDirectory(const char16_t* path) {
  if (::CreateDirectoryW(Wide(path), nullptr) != 0) return ErrorCode::kNone;
  if (!KeepNameTooLong(path)) KeepNotADirectory(path);
  return LastWin32();
}

// The library's reason for a runtime's errno value (the directory search is
// the runtime's), where no system call under the runtime's call left a Win32
// error.
ErrorCode ErrnoReason(int error) {
  switch (error) {
    case ENOENT:
      return ErrorCode::kNotFound;
    case EACCES:
      return ErrorCode::kPermissionDenied;
    case EEXIST:
      return ErrorCode::kExists;
    case ENOSPC:
      return ErrorCode::kNoSpace;
    case EMFILE:
      return ErrorCode::kTooManyOpenFiles;
    case ENOMEM:
      return ErrorCode::kOutOfMemory;
    case EINVAL:
    case EBADF:
      return ErrorCode::kBadArgument;
    case EILSEQ:
      return ErrorCode::kBadName;
    default:
      return ErrorCode::kIo;
  }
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
  // The search tells all findInfo gives: no system call later.
  record->isDirectory = (data.attrib & _A_SUBDIR) != 0;
  FileInfo& info = record->info;
  info = FileInfo();
  info.type = record->isDirectory ? FileType::kDirectory : FileType::kFile;
  info.size = record->isDirectory ? 0 : static_cast<int64_t>(data.size);
  info.modified = static_cast<int64_t>(data.time_write);
  if ((data.attrib & _A_RDONLY) != 0) info.flags |= kInfoReadOnly;
  if ((data.attrib & FILE_ATTRIBUTE_REPARSE_POINT) != 0) info.flags |= kInfoLink;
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

FindHandle winFindFirst(const char* directory, const char* prefix, FindRecord* record) {
  if (directory == nullptr || prefix == nullptr) return kNoSearch;
  const std::string pattern = std::string(directory) + prefix + "*.*";
  const size_t bytes = pattern.size();
  std::u16string wide(bytes, u'\0');
  wide.resize(Utf8ToUtf16(pattern.c_str(), bytes, &wide[0], bytes, kNotTextInNames));
  if (wide.empty()) return kNoSearch;
  _wfinddata64_t data;
  const intptr_t handle = ::_wfindfirst64(Wide(wide.c_str()), &data);
  if (handle == -1) return kNoSearch;
  if (FillRecord(data, record) || NextConvertible(handle, record)) return handle;
  ::_findclose(handle);
  return kNoSearch;
}

bool winFindNext(FindHandle handle, FindRecord* record) {
  return handle != kNoSearch && NextConvertible(handle, record);
}

ErrorCode winFindClose(FindHandle handle) {
  if (handle == kNoSearch) return ErrorCode::kBadArgument;
  return ::_findclose(handle) == 0 ? ErrorCode::kNone : ErrnoReason(errno);
}

// The record of a search carries all of it: no system call.
ErrorCode winFindInfo(FindHandle handle, const FindRecord* record, FileInfo* info) {
  if (handle == kNoSearch) return ErrorCode::kBadArgument;
  *info = record->info;
  return ErrorCode::kNone;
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

ErrorCode winStatPath(const char16_t* path, FileInfo* info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data) == 0) {
    if (KeepNameTooLong(path) || !NamesNothing(::GetLastError())) return LastWin32();
    *info = FileInfo();
    return ErrorCode::kNone;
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
      if (!NamesNothing(::GetLastError())) return LastWin32();
      *info = result;  // a link that leads nowhere
      return ErrorCode::kNone;
    }
    BY_HANDLE_FILE_INFORMATION followed;
    const BOOL read = ::GetFileInformationByHandle(target, &followed);
    const DWORD error = ::GetLastError();
    ::CloseHandle(target);
    if (read == 0) return ErrorOf(error);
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
  return ErrorCode::kNone;
}

// The one place a Win32 error becomes the library's reason.
ErrorCode ErrorOf(DWORD error) {
  switch (error) {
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
    case ERROR_NOT_SAME_DEVICE:  // a move to another volume
      return ErrorCode::kNotSupported;
    default:
      return ErrorCode::kIo;
  }
}

HANDLE HandleOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

ErrorCode winFileSize(FileHandle file, int64_t* size) {
  LARGE_INTEGER length;
  if (file == kNoFile) return ErrorCode::kBadArgument;
  if (::GetFileSizeEx(HandleOf(file), &length) == 0) return LastWin32();
  *size = static_cast<int64_t>(length.QuadPart);
  return ErrorCode::kNone;
}

// The offset goes in the OVERLAPPED record, so that readers sharing the handle
// never depend on its file pointer. Reading at or past the end reports
// ERROR_HANDLE_EOF: no bytes, not a failure.
ErrorCode winReadAt(FileHandle file, void* buffer, uint32_t count, uint64_t offset, uint32_t* got) {
  if (file == kNoFile || offset > static_cast<uint64_t>(INT64_MAX) - count)
    return ErrorCode::kBadArgument;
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
      return LastWin32();
    }
    if (n == 0) break;
    done += n;
  }
  *got = done;
  return ErrorCode::kNone;
}

// What CreateFileW takes for the request. An appending handle is given
// FILE_APPEND_DATA without FILE_WRITE_DATA: the system then sends every write
// to the end of the file, whatever the handle's position.
DWORD AccessOf(const OpenRequest& request) {
  DWORD access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  if (request.read) access |= GENERIC_READ;
  if (request.write && request.append) {
    access |= FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA;
  } else if (request.write) {
    access |= GENERIC_WRITE;
  }
  return access;
}

DWORD DispositionOf(const OpenRequest& request) {
  if (request.create && request.exclusive) return CREATE_NEW;
  if (request.create && request.truncate) return CREATE_ALWAYS;
  if (request.create) return OPEN_ALWAYS;
  return request.truncate ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

// Shared with other readers and writers, and with deleting and renaming, and
// not inherited by programs the host starts. Without backup semantics a
// directory is refused in every mode.
ErrorCode winOpenFile(const char16_t* path, const OpenRequest& request, FileHandle* opened,
                      int64_t* size) {
  if (path == nullptr || (!request.read && !request.write)) return ErrorCode::kBadArgument;
  const HANDLE file = ::CreateFileW(Wide(path), AccessOf(request),
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    DispositionOf(request), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    KeepOpenFailure(path);
    return LastWin32();
  }
  *size = ::GetFileType(file) == FILE_TYPE_DISK ? kUnmeasured : -1;
  *opened = reinterpret_cast<FileHandle>(file);
  return ErrorCode::kNone;
}

ErrorCode winReadNext(FileHandle file, void* buffer, uint32_t count, uint32_t* done) {
  if (file == kNoFile) return ErrorCode::kBadArgument;
  DWORD n = 0;
  if (::ReadFile(HandleOf(file), buffer, count, &n, nullptr) == 0) {
    // A pipe whose writer has gone is at its end.
    if (::GetLastError() != ERROR_BROKEN_PIPE) return LastWin32();
    n = 0;
  }
  *done = static_cast<uint32_t>(n);
  return ErrorCode::kNone;
}

ErrorCode winWriteNext(FileHandle file, const void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (file == kNoFile) return ErrorCode::kBadArgument;
  const auto* in = static_cast<const char*>(buffer);
  while (*done < count) {
    DWORD n = 0;
    if (::WriteFile(HandleOf(file), in + *done, count - *done, &n, nullptr) == 0)
      return LastWin32();
    if (n == 0) return ErrorOf(ERROR_DISK_FULL);
    *done += static_cast<uint32_t>(n);
  }
  return ErrorCode::kNone;
}

ErrorCode winSeekFile(FileHandle file, int64_t offset, int origin, int64_t* at) {
  static_assert(SEEK_SET == FILE_BEGIN && SEEK_CUR == FILE_CURRENT && SEEK_END == FILE_END,
                "the origins are the system's move methods");
  if (file == kNoFile || origin < SEEK_SET || origin > SEEK_END) return ErrorCode::kBadArgument;
  // A pipe has no position: the system would not say so. A device answers for
  // itself, as lseek lets it on POSIX.
  if (::GetFileType(HandleOf(file)) == FILE_TYPE_PIPE) return ErrorOf(ERROR_SEEK_ON_DEVICE);
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (::SetFilePointerEx(HandleOf(file), distance, &position, static_cast<DWORD>(origin)) == 0)
    return LastWin32();
  *at = static_cast<int64_t>(position.QuadPart);
  return ErrorCode::kNone;
}

ErrorCode winSyncFile(FileHandle file) {
  if (file == kNoFile) return ErrorCode::kBadArgument;
  return ::FlushFileBuffers(HandleOf(file)) != 0 ? ErrorCode::kNone : LastWin32();
}

// SetEndOfFile cuts or grows the file at its pointer: the pointer goes there
// and back, so that the file's own position is what it was.
ErrorCode winSetFileSize(FileHandle file, int64_t size) {
  if (file == kNoFile || size < 0) return ErrorCode::kBadArgument;
  const HANDLE handle = HandleOf(file);
  LARGE_INTEGER none, was, length;
  none.QuadPart = 0;
  length.QuadPart = size;
  if (::SetFilePointerEx(handle, none, &was, FILE_CURRENT) == 0) return LastWin32();
  if (::SetFilePointerEx(handle, length, nullptr, FILE_BEGIN) == 0) return LastWin32();
  const ErrorCode result = ::SetEndOfFile(handle) != 0 ? ErrorCode::kNone : LastWin32();
  if (::SetFilePointerEx(handle, was, nullptr, FILE_BEGIN) == 0 && result == ErrorCode::kNone)
    return LastWin32();
  return result;
}

ErrorCode winCloseFile(FileHandle file) {
  if (file == kNoFile) return ErrorCode::kBadArgument;
  return ::CloseHandle(HandleOf(file)) != 0 ? ErrorCode::kNone : LastWin32();
}

// A handle to read an entry's identity through: FILE_FLAG_BACKUP_SEMANTICS
// opens directories too, and full sharing keeps it from refusing an entry
// another program has open.
HANDLE OpenForIdentity(const wchar_t* path) {
  return ::CreateFileW(path, FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Closes a handle when it goes, unless it was handed on first: a
// std::bad_alloc thrown while a handle is held (by FinalPath) leaves it open
// otherwise, and an open handle keeps its entry from going (a directory being
// removed stays listed until it closes).
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// The path the system itself keeps for handle (links and junctions resolved,
// long names, the case on disk, "\\?\" and the drive or volume first);
// empty when it cannot tell.
std::wstring FinalPath(HANDLE handle) {
  for (const DWORD volume : {DWORD{VOLUME_NAME_DOS}, DWORD{VOLUME_NAME_GUID}}) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD units = ::GetFinalPathNameByHandleW(
          handle, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED | volume);
      if (units == 0) break;
      if (units < path.size()) {
        path.resize(units);
        return path;
      }
      path.resize(units);  // the room needed, its terminator included
    }
  }
  return std::wstring();
}

// The final path of what path leads to (links and junctions followed, in the
// system's normalised form), or "" when it cannot be opened.
std::wstring FinalPathOf(const std::wstring& path) {
  const HANDLE handle = OpenForIdentity(path.c_str());
  if (handle == INVALID_HANDLE_VALUE) return std::wstring();
  const OwnedHandle owned(handle);
  return FinalPath(handle);
}

wchar_t FoldAscii(wchar_t unit) {
  return unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
}

// Whether the final path inner is directory's, or lies under it (ASCII case
// ignored, as the file system ignores it).
bool FinalPathIsUnder(const std::wstring& inner, const std::wstring& directory) {
  size_t length = directory.size();
  while (length > 0 && directory[length - 1] == L'\\') --length;
  if (inner.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (FoldAscii(inner[i]) != FoldAscii(directory[i])) return false;
  }
  return inner.size() == length || inner[length] == L'\\';
}

// Whether path names an entry of its directory, whatever it leads to: a
// search lists a link that leads nowhere, which cannot be opened.
bool IsListed(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  const HANDLE search =
      ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return true;
}

bool SameNameIgnoringCase(const wchar_t* a, size_t aUnits, const wchar_t* b, size_t bUnits) {
  if (aUnits != bUnits) return false;
  for (size_t i = 0; i < aUnits; ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Whether the entry at path, an existing entry named name inside the
// directory whose final path is parentFinal, is a link: its own final path is
// not that directory's followed by its name. A link is not always marked as
// a reparse point (Wine shows the host's symbolic links as what they lead
// to), but a link always leads to another final path. A short (8.3) name,
// which holds a '~', is only asked to lie directly in the directory.
bool LeadsElsewhere(const std::wstring& final, const std::wstring& parentFinal,
                    const std::wstring& name) {
  if (final.empty()) return true;
  const size_t slash = final.rfind(L'\\');
  if (slash == std::wstring::npos ||
      !SameNameIgnoringCase(final.c_str(), slash, parentFinal.c_str(), parentFinal.size()))
    return true;
  if (name.find(L'~') != std::wstring::npos) return false;
  return !SameNameIgnoringCase(final.c_str() + slash + 1, final.size() - slash - 1, name.c_str(),
                               name.size());
}

// Every component of rest from root on, each opened in turn: false when one
// is a link (or an entry that cannot be opened, a link that leads nowhere).
bool HasNoLinks(const std::wstring& top, const std::wstring& path) {
  std::wstring parentFinal = FinalPathOf(top);
  if (parentFinal.empty()) return true;  // the use of the path tells why
  while (!parentFinal.empty() && parentFinal.back() == L'\\') parentFinal.pop_back();
  size_t start = top.size();
  while (start < path.size()) {
    size_t end = path.find(L'/', start);
    if (end == std::wstring::npos) end = path.size();
    if (end > start) {
      const std::wstring prefix = path.substr(0, end);
      const std::wstring final = FinalPathOf(prefix);
      if (final.empty()) return !IsListed(prefix);  // missing: nothing further to follow
      if (LeadsElsewhere(final, parentFinal, path.substr(start, end - start))) return false;
      parentFinal = final;
    }
    start = end + 1;
  }
  return true;
}

// Windows resolves a path in one step, with no walk beneath a handle: the
// nearest existing entry on the way to rest is opened, and where its final
// path lies is what decides. An entry that is listed but cannot be opened (a
// link that leads nowhere) is refused: a file made through it would be made
// wherever it points.
ErrorCode winResolveBeneath(const char16_t* root, const char16_t* rest, uint32_t rules) {
  const std::wstring top(Wide(root));
  std::wstring path = top + Wide(rest);
  if ((rules & kNoLinks) != 0 && !HasNoLinks(top, path)) return ErrorCode::kPermissionDenied;
  if ((rules & kStayBeneath) == 0) return ErrorCode::kNone;
  const std::wstring rootFinal = FinalPathOf(top);
  if (rootFinal.empty()) return ErrorCode::kNone;  // the use of the path tells why
  while (path.size() > top.size()) {
    while (path.size() > top.size() && path.back() == L'/') path.pop_back();
    const std::wstring final = FinalPathOf(path);
    if (!final.empty()) {
      return FinalPathIsUnder(final, rootFinal) ? ErrorCode::kNone : ErrorCode::kPermissionDenied;
    }
    if (IsListed(path)) return ErrorCode::kPermissionDenied;
    const size_t slash = path.rfind(L'/');
    path.resize(slash == std::wstring::npos || slash < top.size() ? top.size() : slash + 1);
  }
  return ErrorCode::kNone;
}

// The file opened first, its path resolved by the OS in one step, and then
// where the opened handle lies: its final path against the root's, the handle
// closed when it lies outside, so that what the host reads or writes is what
// was checked. A link anywhere on the way (kNoLinks) is looked for before and
// again after the open, by path: Windows tells no link of a handle's path.
ErrorCode winOpenBeneath(const char16_t* root, const char16_t* rest, uint32_t rules,
                         const OpenRequest& request, FileHandle* file, int64_t* size) {
  if (root == nullptr || rest == nullptr) return ErrorCode::kBadArgument;
  const std::wstring top(Wide(root));
  const std::wstring path = top + Wide(rest);
  if ((rules & kNoLinks) != 0 && !HasNoLinks(top, path)) return ErrorCode::kPermissionDenied;
  // Emptied only once the handle is known to lie inside: an open through a
  // link put in place since the check must not cut the file it leads to. (An
  // appending handle may not set the end of its file: it is emptied by the
  // open, as before.)
  const bool emptyAfter = request.truncate && !request.append;
  OpenRequest keeping = request;
  keeping.truncate = request.truncate && !emptyAfter;
  FileHandle opened = kNoFile;
  int64_t measured = -1;
  const ErrorCode failed =
      winOpenFile(reinterpret_cast<const char16_t*>(path.c_str()), keeping, &opened, &measured);
  if (failed != ErrorCode::kNone) return failed;
  OwnedHandle owned(HandleOf(opened));
  if ((rules & kStayBeneath) != 0) {
    const std::wstring rootFinal = FinalPathOf(top);
    const std::wstring final = FinalPath(HandleOf(opened));
    if (rootFinal.empty() || final.empty() || !FinalPathIsUnder(final, rootFinal))
      return ErrorCode::kPermissionDenied;
  }
  if ((rules & kNoLinks) != 0 && !HasNoLinks(top, path)) return ErrorCode::kPermissionDenied;
  if (emptyAfter) {
    if (::SetEndOfFile(HandleOf(opened)) == 0) return LastWin32();  // at 0, where it opened
    if (measured >= 0) measured = 0;
  }
  *file = reinterpret_cast<FileHandle>(owned.Release());
  *size = measured;
  return ErrorCode::kNone;
}

// The identity of what handle names, and whether it is a directory; closes
// the handle whatever it reports.
ErrorCode ReadIdentity(HANDLE handle, EntryIdentity* identity, bool* directory) {
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL read = ::GetFileInformationByHandle(handle, &info);
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (read == 0) return ErrorOf(error);
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  *directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return ErrorCode::kNone;
}

ErrorCode winEntryIdentity(const char16_t* path, EntryIdentity* identity) {
  const HANDLE handle = OpenForIdentity(Wide(path));
  if (handle == INVALID_HANDLE_VALUE) {
    KeepNameTooLong(path);
    return LastWin32();
  }
  bool directory = false;
  return ReadIdentity(handle, identity, &directory);
}

// FILETIME as one count of 100 ns.
int64_t Ticks(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

ErrorCode winDirectoryStamp(const char16_t* path, DirectoryStamp* stamp) {
  const HANDLE handle = OpenForIdentity(Wide(path));
  if (handle == INVALID_HANDLE_VALUE) {
    KeepNameTooLong(path);
    return LastWin32();
  }
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL read = ::GetFileInformationByHandle(handle, &info);
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (read == 0) return ErrorOf(error);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ErrorCode::kNotADirectory;
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  constexpr int64_t kTicksPerSecond = 10000000;
  const int64_t modified = Ticks(info.ftLastWriteTime);
  stamp->identity.volume = info.dwVolumeSerialNumber;
  stamp->identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp->modified = modified;
  stamp->settled = Ticks(now) - modified > kStampSettlingSeconds * kTicksPerSecond;
  return ErrorCode::kNone;
}

// The stamp is taken before the search starts; the runtime's search tells its
// end (ENOENT) from a failure.
ErrorCode winListDirectory(const char16_t* path, DirectoryStamp* stamp, ListedNameVisitor visit,
                           void* context) {
  const ErrorCode stamped = winDirectoryStamp(path, stamp);
  if (stamped != ErrorCode::kNone) return stamped;
  std::wstring pattern(Wide(path));
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'/';
  pattern += L'*';
  _wfinddata64_t data;
  const intptr_t search = ::_wfindfirst64(pattern.c_str(), &data);
  if (search == -1) return ErrnoReason(errno);
  ErrorCode reason = ErrorCode::kNone;
  char name[kFindNameBytes];
  for (;;) {
    const size_t units = ::wcsnlen(data.name, sizeof data.name / sizeof data.name[0]);
    const size_t bytes = Utf16ToUtf8(reinterpret_cast<const char16_t*>(data.name), units, name,
                                     kFindNameBytes - 1, kNotTextInNames);
    name[bytes] = '\0';
    const bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
    const ListedKind kind =
        (data.attrib & _A_SUBDIR) != 0 ? ListedKind::kDirectory : ListedKind::kOther;
    if (bytes != 0 && !dots && !visit(name, static_cast<uint32_t>(bytes), kind, context)) break;
    if (::_wfindnext64(search, &data) != 0) {
      if (errno != ENOENT) reason = ErrnoReason(errno);
      break;
    }
  }
  ::_findclose(search);
  return reason;
}

// ".." is taken as text on Windows, before any link is followed, so the
// directories above an entry are found by cutting its final path instead.
ErrorCode winWalkUpIdentities(const char16_t* path, IdentityVisitor visit, void* context) {
  HANDLE handle = OpenForIdentity(Wide(path));
  if (handle == INVALID_HANDLE_VALUE) {
    KeepNameTooLong(path);
    return LastWin32();
  }
  OwnedHandle owned(handle);
  std::wstring above = FinalPath(handle);
  const DWORD unnamed = above.empty() ? ::GetLastError() : ERROR_SUCCESS;
  EntryIdentity identity{};
  bool directory = false;
  const ErrorCode read = ReadIdentity(owned.Release(), &identity, &directory);
  if (read != ErrorCode::kNone) return read;
  if (visit(identity, context) || !directory) return ErrorCode::kNone;
  if (above.empty()) return ErrorOf(unnamed);
  constexpr size_t kPrefixUnits = 4;  // "\\?\"
  for (;;) {
    while (!above.empty() && above.back() == L'\\') above.pop_back();
    const size_t cut = above.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut < kPrefixUnits) return ErrorCode::kNone;
    above.resize(cut + 1);  // "\\?\C:\" keeps its '\\': the drive's root directory
    handle = OpenForIdentity(above.c_str());
    // Above a share's root, or a volume's, nothing opens: the top.
    if (handle == INVALID_HANDLE_VALUE) return ErrorCode::kNone;
    const EntryIdentity below = identity;
    const ErrorCode readAbove = ReadIdentity(handle, &identity, &directory);
    if (readAbove != ErrorCode::kNone) return readAbove;
    if (identity == below || visit(identity, context)) return ErrorCode::kNone;
  }
}

// DeleteFileW refuses a directory as access denied: the reason given is that
// it is a directory, as POSIX gives it.
ErrorCode winRemoveFile(const char16_t* path) {
  if (::DeleteFileW(Wide(path)) != 0) return ErrorCode::kNone;
  if (KeepNameTooLong(path)) return LastWin32();
  KeepNotADirectory(path);
  const DWORD error = ::GetLastError();
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return ErrorCode::kIsADirectory;
  }
  return ErrorOf(error);
}

ErrorCode winRemoveDirectory(const char16_t* path) {
  if (::RemoveDirectoryW(Wide(path)) != 0) return ErrorCode::kNone;
  if (!KeepNameTooLong(path)) KeepNotADirectory(path);
  return LastWin32();
}

ErrorCode winRenameEntry(const char16_t* from, const char16_t* to) {
  if (::MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING) != 0) return ErrorCode::kNone;
  if (KeepNameTooLong(from) || KeepNameTooLong(to)) return LastWin32();
  // A missing path is told of the source when it is the one missing, else of
  // the target's directory.
  const DWORD error = ::GetLastError();
  const bool sourceThere = ::GetFileAttributesW(Wide(from)) != INVALID_FILE_ATTRIBUTES;
  ::SetLastError(error);
  KeepNotADirectory(sourceThere ? to : from);
  return LastWin32();
}

ErrorCode winReplaceFile(const char16_t* from, const char16_t* to) {
  if (::MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
    return ErrorCode::kNone;
  return LastWin32();
}

// UTF-16 text from the system as UTF-8 with '/' separators, no '/' at its end
// but a root's ("C:/"); false when it does not convert.
bool SystemText(const wchar_t* text, size_t units, PathString* out) {
  std::string converted(units * 3, '\0');
  const size_t bytes = Utf16ToUtf8(reinterpret_cast<const char16_t*>(text), units, &converted[0],
                                   converted.size(), kNotTextInNames);
  if (bytes == 0) return false;
  converted.resize(bytes);
  NormalizeSlashes(converted);
  while (converted.size() > 1 && converted.back() == '/' && converted[converted.size() - 2] != ':')
    converted.pop_back();
  out->swap(converted);
  return true;
}

// SHGetFolderPathW's type, and the folder it is asked for (CSIDL_APPDATA).
using FolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
constexpr int kRoamingAppData = 0x001a;

ErrorCode winUserDataFolder(PathString* folder) {
  std::vector<wchar_t> value(MAX_PATH);
  for (;;) {
    const DWORD units =
        ::GetEnvironmentVariableW(L"APPDATA", value.data(), static_cast<DWORD>(value.size()));
    if (units == 0) break;  // not set (or empty)
    if (units < value.size()) {
      if (!SystemText(value.data(), units, folder)) return ErrorCode::kBadName;
      return ErrorCode::kNone;
    }
    value.resize(units);  // the room it needs, its NUL included
  }
  // The known folder, from shell32 loaded for the one question: an import of
  // it would load it (and what it loads) into every host of the library.
  const HMODULE shell = ::LoadLibraryW(L"shell32.dll");
  if (shell == nullptr) return ErrorCode::kNotFound;
  const auto ask = reinterpret_cast<FolderPathFunction>(
      reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetFolderPathW")));
  wchar_t path[MAX_PATH] = {};
  const bool found = ask != nullptr && ask(nullptr, kRoamingAppData, nullptr, 0, path) == S_OK;
  ::FreeLibrary(shell);
  if (!found) return ErrorCode::kNotFound;
  return SystemText(path, ::wcsnlen(path, MAX_PATH), folder) ? ErrorCode::kNone
                                                             : ErrorCode::kBadName;
}

ErrorCode winExecutablePath(PathString* path) {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD units = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (units == 0) return LastWin32();
    if (units < name.size()) {
      return SystemText(name.data(), units, path) ? ErrorCode::kNone : ErrorCode::kBadName;
    }
    name.resize(name.size() * 2);  // cut short
  }
}

// Filled by name: an entry's place in Calls never matters.
constexpr Syscalls kWindowsCalls = [] {
  Syscalls c{};
  c.pathType = winPathType;
  c.createDirectory = winCreateDirectory;
  c.findFirst = winFindFirst;
  c.findNext = winFindNext;
  c.findClose = winFindClose;
  c.findInfo = winFindInfo;
  c.statPath = winStatPath;
  c.openFile = winOpenFile;
  c.fileSize = winFileSize;
  c.readAt = winReadAt;
  c.closeFile = winCloseFile;
  c.syncFile = winSyncFile;
  c.setFileSize = winSetFileSize;
  c.readNext = winReadNext;
  c.writeNext = winWriteNext;
  c.seekFile = winSeekFile;
  c.resolveBeneath = winResolveBeneath;
  c.openBeneath = winOpenBeneath;
  c.entryIdentity = winEntryIdentity;
  c.walkUpIdentities = winWalkUpIdentities;
  c.removeFile = winRemoveFile;
  c.removeDirectory = winRemoveDirectory;
  c.renameEntry = winRenameEntry;
  c.replaceFile = winReplaceFile;
  c.userDataFolder = winUserDataFolder;
  c.executablePath = winExecutablePath;
  c.directoryStamp = winDirectoryStamp;
  c.listDirectory = winListDirectory;
  return c;
}();

Syscalls gCalls = kWindowsCalls;

}  // namespace

ErrorCode CheckLinks(const char16_t* root, const char16_t* rest, uint32_t rules) {
  return Calls().resolveBeneath(root, rest, rules);
}

ErrorCode OpenBeneath(const char16_t* root, const char16_t* rest, uint32_t rules,
                      const OpenRequest& request, FileHandle* file, int64_t* size) {
  return Calls().openBeneath(root, rest, rules, request, file, size);
}

Syscalls& Calls() {
  return gCalls;
}
const Syscalls& DefaultCalls() {
  return kWindowsCalls;
}

// Fiber-local storage rather than thread-local: only it calls a hook as a
// thread ends, without a DllMain (and for a library linked into a program).
namespace {
void WINAPI EndOfThread(void* value) {
  auto* held = static_cast<ThreadValue*>(value);
  held->atThreadEnd(held);
}
}  // namespace

bool CreateThreadKey(ThreadKey* key) {
  const DWORD made = ::FlsAlloc(EndOfThread);
  if (made == FLS_OUT_OF_INDEXES) return false;
  *key = static_cast<ThreadKey>(made);
  return true;
}

void DeleteThreadKey(ThreadKey key) {
  ::FlsFree(static_cast<DWORD>(key));
}

ThreadValue* GetThreadValue(ThreadKey key) {
  return static_cast<ThreadValue*>(::FlsGetValue(static_cast<DWORD>(key)));
}

bool SetThreadValue(ThreadKey key, ThreadValue* value) {
  return ::FlsSetValue(static_cast<DWORD>(key), value) != 0;
}

}  // namespace veskfs::platform
