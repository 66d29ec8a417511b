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

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace veskfs::platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are the system's wide characters");

constexpr UINT kUtf8CodePage = 65001;

const wchar_t* Wide(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}

uint32_t winGetFileAttributes(const char16_t* path) {
  return static_cast<uint32_t>(::GetFileAttributesW(Wide(path)));
}

int winCreateDirectory(const char16_t* path) {
  return ::CreateDirectoryW(Wide(path), nullptr) != 0 ? 1 : 0;
}

// A count of 0 or less would mean "up to the NUL" (-1) or be refused; the
// table's convention is that no text converts to nothing. A destination that
// is too small gives 0: the size is asked for first, because Wine's conversion
// fills a destination that ends inside a surrogate pair and reports success.
int winUtf8ToUtf16(const char* src, int srcBytes, char16_t* dst, int dstUnits) {
  if (src == nullptr || srcBytes <= 0 || dstUnits < 0) return 0;
  const int needed = ::MultiByteToWideChar(kUtf8CodePage, 0, src, srcBytes, nullptr, 0);
  if (dstUnits == 0 || needed <= 0) return needed > 0 ? needed : 0;
  if (needed > dstUnits) return 0;
  return ::MultiByteToWideChar(kUtf8CodePage, 0, src, srcBytes, reinterpret_cast<wchar_t*>(dst),
                               needed);
}

int winUtf16ToUtf8(const char16_t* src, int srcUnits, char* dst, int dstBytes) {
  if (src == nullptr || srcUnits <= 0 || dstBytes < 0) return 0;
  const int needed =
      ::WideCharToMultiByte(kUtf8CodePage, 0, Wide(src), srcUnits, nullptr, 0, nullptr, nullptr);
  if (dstBytes == 0 || needed <= 0) return needed > 0 ? needed : 0;
  if (needed > dstBytes) return 0;
  return ::WideCharToMultiByte(kUtf8CodePage, 0, Wide(src), srcUnits, dst, needed, nullptr,
                               nullptr);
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
  if (path == nullptr || mode == nullptr || !IsModeString(mode)) return nullptr;
  // The runtime opens files without backup semantics, so a directory is
  // refused in every mode.
  return ::_wfopen(Wide(path), Wide(mode));
}

size_t winReadStream(void* buffer, size_t size, size_t count, std::FILE* stream) {
  return std::fread(buffer, size, count, stream);
}

size_t winWriteStream(const void* buffer, size_t size, size_t count, std::FILE* stream) {
  return std::fwrite(buffer, size, count, stream);
}

// The 64-bit position: ftell would wrap to a negative number past 2 GiB.
int64_t winTellStream(std::FILE* stream) {
  return static_cast<int64_t>(::_ftelli64(stream));
}

int winSeekStream(std::FILE* stream, int32_t offset, int origin) {
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return -1;
  return std::fseek(stream, static_cast<long>(offset), origin);
}

int winEofStream(std::FILE* stream) {
  return std::feof(stream);
}

int winCloseStream(std::FILE* stream) {
  return std::fclose(stream);
}

// Copies one entry of the wide search into the table's record, its name as
// UTF-8. False when the name cannot be converted (it then cannot be named
// again either, and is passed over).
bool FillRecord(const _wfinddata64i32_t& data, FindRecord* record) {
  std::memset(record, 0, sizeof *record);
  record->attrib = static_cast<uint32_t>(data.attrib);
  record->timeCreate = static_cast<int64_t>(data.time_create);
  record->timeAccess = static_cast<int64_t>(data.time_access);
  record->timeWrite = static_cast<int64_t>(data.time_write);
  record->size = static_cast<uint32_t>(data.size);
  const int units = static_cast<int>(::wcsnlen(data.name, sizeof data.name / sizeof data.name[0]));
  if (units == 0) return false;
  // At most three bytes a unit (a pair of units gives four), so 259 units and
  // the NUL always fit.
  return ::WideCharToMultiByte(kUtf8CodePage, 0, data.name, units, record->name,
                               static_cast<int>(kFindNameBytes - 1), nullptr, nullptr) > 0;
}

// Continues the search until an entry converts; false at the end.
bool NextConvertible(FindHandle handle, FindRecord* record) {
  _wfinddata64i32_t data;
  while (::_wfindnext64i32(handle, &data) == 0) {
    if (FillRecord(data, record)) return true;
  }
  return false;
}

FindHandle winFindFirst(const char* pattern, FindRecord* record) {
  if (pattern == nullptr) return kNoSearch;
  const size_t bytes = std::strlen(pattern);
  if (bytes == 0 || bytes > INT32_MAX) return kNoSearch;
  const int units = winUtf8ToUtf16(pattern, static_cast<int>(bytes), nullptr, 0);
  if (units <= 0) return kNoSearch;
  std::wstring wide(static_cast<size_t>(units), L'\0');
  if (::MultiByteToWideChar(kUtf8CodePage, 0, pattern, static_cast<int>(bytes), &wide[0], units) !=
      units)
    return kNoSearch;
  _wfinddata64i32_t data;
  const intptr_t handle = ::_wfindfirst64i32(wide.c_str(), &data);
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

// lstrcmpA compares by the user's locale, in which some characters weigh
// nothing: a name such as "." followed by one of them would compare equal to
// "." and be hidden. Equal means equal bytes.
int winCompareText(const char* a, const char* b) {
  const int order = ::lstrcmpA(a, b);
  if (order != 0) return order;
  return std::strcmp(a, b);
}

constexpr Calls kWindowsCalls = {
    winGetFileAttributes, winCreateDirectory, winUtf8ToUtf16, winUtf16ToUtf8, winOpenStream,
    winReadStream,        winWriteStream,     winTellStream,  winSeekStream,  winEofStream,
    winCloseStream,       winFindFirst,       winFindNext,    winFindClose,   winCompareText,
};

Calls gCalls = kWindowsCalls;

}  // namespace

Calls& calls() {
  return gCalls;
}
const Calls& defaultCalls() {
  return kWindowsCalls;
}

}  // namespace veskfs::platform
