// The operating-system calls the library makes, behind one table.
//
// The table's entries, their arguments and their results are the same on
// every OS; each OS has one source file that fills it with its own calls, by
// name. Tests replace single entries by name to make a chosen call fail
// (tests/support/platform_fault.h). Every entry that can fail gives the reason
// as its result, in the library's terms: the OS's own error (errno,
// GetLastError) is mapped once, where the call failed, in the OS's file, and
// ErrorCode::kNone means success. The layer's state is the table itself and
// the case-folding locale of the POSIX file.
#ifndef VESKFS_OS_OS_H
#define VESKFS_OS_OS_H

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "core/file_info.h"
#include "core/path.h"
#include "core/utf8.h"

namespace veskfs::platform {

// One entry of a directory search, the same record on every OS. The name is
// where the search keeps it: in text when it had to be made (converted), else
// in the OS's own entry. Either stays valid until the next findNext or
// findClose of the search, and no longer. info is what the search itself saw,
// where the OS tells it with the entry (Windows); findInfo reads it there, or
// asks the OS.
constexpr size_t kFindNameBytes = 3 * 259 + 1;  // 259 UTF-16 units as UTF-8, and a NUL
struct FindRecord {
  bool isDirectory;           // links followed
  uint32_t nameBytes;         // the length of name, its NUL left out
  const char* name;           // UTF-8, NUL-terminated
  FileInfo info;              // filled by the search where the OS gives it
  char text[kFindNameBytes];  // room for a name the search makes
};

// A search handle; kNoSearch when no search is open.
using FindHandle = intptr_t;
constexpr FindHandle kNoSearch = -1;

// What openFile gives for a regular file whose length it did not ask for.
constexpr int64_t kUnmeasured = -2;

// An open file; kNoFile when none is open.
using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

// What an open asks of the OS: the directions (at least one), and what is done
// with the file's entry. create makes a missing file; with exclusive the open
// fails when the file exists (O_EXCL, CREATE_NEW). truncate empties the file.
// append sends every write to the end of the file as the OS finds it at that
// write (O_APPEND, FILE_APPEND_DATA), whatever another handle did to the file.
struct OpenRequest {
  bool read = false;
  bool write = false;
  bool create = false;
  bool exclusive = false;
  bool truncate = false;
  bool append = false;
};

// The unit of a path as the OS takes it: UTF-16 on Windows; elsewhere the
// bytes themselves, which the OS takes as they are, so that a path needs no
// conversion there. Paths given to the table are NUL-terminated, in this form.
#ifdef _WIN32
using PathUnit = char16_t;
#else
using PathUnit = char;
#endif

// What tells one file-system entry from every other while it exists, whatever
// path it is reached by: the device and inode number on POSIX, the volume
// serial number and file index on Windows.
struct EntryIdentity {
  uint64_t volume;
  uint64_t index;
  bool operator==(const EntryIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// Told each identity of a walk; true ends the walk.
using IdentityVisitor = bool (*)(const EntryIdentity& identity, void* context);

// What changes whenever the entries of a directory change: its identity and
// its modification time, in the OS's own units (nanoseconds on POSIX, 100 ns
// on Windows) and as precise as the file system keeps it. settled says that
// the time was, when the stamp was taken, more than kStampSettlingSeconds before the
// OS's clock: a change made later gets a later time, even on a file system
// whose times are coarse, so the stamp then tells every later change. A stamp
// that is not settled may be shared by a change still to come within the same
// tick.
struct DirectoryStamp {
  EntryIdentity identity;
  int64_t modified;
  bool settled;
  bool operator==(const DirectoryStamp& other) const {
    return identity == other.identity && modified == other.modified;
  }
};
// Two seconds: the coarsest times a file system keeps (FAT's), with room for
// a clock read a tick before the file system's.
constexpr int64_t kStampSettlingSeconds = 2;

// What a listing knows of an entry: a directory, something else, or (a link,
// or an entry whose kind the listing does not tell) what only asking about
// the entry itself, links followed, tells.
enum class ListedKind : uint8_t { kDirectory, kOther, kAsk };
// Told each entry of a complete listing: its name (UTF-8, NUL-terminated,
// bytes long); false stops the listing.
using ListedNameVisitor = bool (*)(const char* name, uint32_t bytes, ListedKind kind,
                                   void* context);

struct Syscalls {
  // What the entry at path is, links followed: stat, GetFileAttributesW. On
  // failure (no such entry, or it cannot be reached) *type is kMissing and the
  // reason is given.
  ErrorCode (*pathType)(const PathUnit* path, FileType* type);
  // Creates one directory: mkdir, CreateDirectoryW. Fails when it exists or
  // its parent is missing.
  ErrorCode (*createDirectory)(const PathUnit* path);

  // Directory search: the entries of directory (a UTF-8 path ending in '/')
  // whose names begin with prefix ("" for all; "." and ".." are entries too).
  // The directory is opened and read entry by entry. findFirst fills the
  // record with the first one, and gives kNoSearch when the directory cannot
  // be listed or no name matches; findNext is false at the end, or where the
  // OS would list no more.
  FindHandle (*findFirst)(const char* directory, const char* prefix, FindRecord* record);
  bool (*findNext)(FindHandle handle, FindRecord* record);
  // Ends the search, whatever it reports.
  ErrorCode (*findClose)(FindHandle handle);
  // Fills *info for the entry of the record that the search last filled,
  // links followed; on Windows from the record alone, without a further
  // system call. *info is untouched on failure.
  ErrorCode (*findInfo)(FindHandle handle, const FindRecord* record, FileInfo* info);

  // Fills *info for the entry at path, following links; kInfoLink is set when
  // path itself is a link. A path that names nothing (no such entry, or a
  // part of it is not a directory) is an answer: type kMissing, success.
  // *info is untouched on failure.
  ErrorCode (*statPath)(const PathUnit* path, FileInfo* info);

  // Every file the library opens, in every open mode and for archives alike.
  // openFile opens path as the request asks, sharing it with other readers
  // and writers (and, on Windows, with deleting and renaming), the handle not
  // inherited by programs the host starts; a directory is refused in every
  // mode (the reason: it is one). *size is the length of a regular file, or
  // kUnmeasured where the open does not give it (Windows: asking is one more
  // call, which a file read whole does not need); -1 for anything else (a
  // device, a pipe). One handle may serve any number of readers through readAt,
  // which moves no position that another one depends on.
  ErrorCode (*openFile)(const PathUnit* path, const OpenRequest& request, FileHandle* file,
                        int64_t* size);
  // The size in bytes.
  ErrorCode (*fileSize)(FileHandle file, int64_t* size);
  // Reads up to count bytes from offset: *done bytes, fewer only at the end of
  // the file.
  ErrorCode (*readAt)(FileHandle file, void* buffer, uint32_t count, uint64_t offset,
                      uint32_t* done);
  // One read of the OS at the file's own position, which moves: *done bytes,
  // 0 at the end.
  ErrorCode (*readNext)(FileHandle file, void* buffer, uint32_t count, uint32_t* done);
  // Writes count bytes at the file's own position, which moves; in a file
  // opened to append, at the end of the file as the OS finds it at each write,
  // whatever the position. *done is count on success, fewer only with a
  // reason.
  ErrorCode (*writeNext)(FileHandle file, const void* buffer, uint32_t count, uint32_t* done);
  // Moves the file's own position as fseek's origins do, to *position; on
  // failure the position is unchanged.
  ErrorCode (*seekFile)(FileHandle file, int64_t offset, int origin, int64_t* position);
  // Releases the file, whatever it reports.
  ErrorCode (*closeFile)(FileHandle file);
  // Makes what was written to the file durable, its length included: fsync,
  // FlushFileBuffers.
  ErrorCode (*syncFile)(FileHandle file);
  // Sets the file's length, cutting it or adding zeros: ftruncate; on Windows
  // SetEndOfFile at that length, the file's own position put back after.
  ErrorCode (*setFileSize)(FileHandle file, int64_t size);

  // Whether the walk the OS makes to rest (relative, '/'-separated, in the
  // OS's form) from the directory root (ending in '/') keeps the link rules: with kStayBeneath
  // every step, links followed, stays in root or under it; with kNoLinks no component is a link.
  // kNone when it keeps them, or stops at a missing entry before breaking them (so a file made
  // there is made inside); kPermissionDenied when it breaks them. On Linux this is one openat2
  // beneath root's descriptor, and kNotSupported where the kernel lacks openat2 (CheckLinks then
  // walks instead); on Windows, the final path of the nearest existing entry against root's.
  ErrorCode (*resolveBeneath)(const PathUnit* root, const PathUnit* rest, uint32_t rules);
  // Opens rest (as resolveBeneath takes it) beneath the directory root as
  // openFile opens a path, the link rules kept by the open itself, so that no
  // link put in place after a check can lead it out: the handle is the very
  // one the rules were checked on. kPermissionDenied, nothing opened, when the
  // open would break them (what the open may have made on the way to finding
  // that out is left). On Linux one openat2 beneath root's descriptor with the
  // request's flags, and kNotSupported where the kernel lacks openat2
  // (OpenBeneath then walks instead); on Windows the opened handle's
  // final path against root's, the handle closed when it lies outside.
  ErrorCode (*openBeneath)(const PathUnit* root, const PathUnit* rest, uint32_t rules,
                           const OpenRequest& request, FileHandle* file, int64_t* size);
  // The identity of the entry at path, links followed: stat; on Windows a
  // handle opened with FILE_FLAG_BACKUP_SEMANTICS (directories too) and full
  // sharing, then GetFileInformationByHandle.
  ErrorCode (*entryIdentity)(const PathUnit* path, EntryIdentity* identity);
  // Tells visit the identity of the entry at path (links followed) and, when
  // it is a directory, of each directory above the one it resolves to, nearest
  // first, up to the top of its tree (POSIX: each ".." opened from the one
  // below; Windows: the final path of the opened handle, cut back a component
  // at a time, up to where no directory above can be opened). Stops early when
  // visit returns true. The reason is given when the entry at path, or a
  // directory above it on POSIX, cannot be reached.
  ErrorCode (*walkUpIdentities)(const PathUnit* path, IdentityVisitor visit, void* context);

  // Changing the tree: removing an entry, renaming one, and where a user's
  // files and the running program are.
  //
  // Removes the file (or symbolic link, which is not followed) at path:
  // unlink, DeleteFileW. A directory is refused as one (kIsADirectory).
  ErrorCode (*removeFile)(const PathUnit* path);
  // Removes the empty directory at path: rmdir, RemoveDirectoryW. One that is
  // not empty is refused as existing (kExists), a file as not a directory.
  ErrorCode (*removeDirectory)(const PathUnit* path);
  // Renames from to to, replacing an entry at to in one step where the OS can:
  // rename, MoveFileExW with MOVEFILE_REPLACE_EXISTING (no copy: a move to
  // another volume is refused, kNotSupported).
  ErrorCode (*renameEntry)(const PathUnit* from, const PathUnit* to);
  // Puts the file from in to's place for good, replacing a file there in one
  // step: rename followed by a sync of to's directory on POSIX, so that the
  // new name outlives a crash; MoveFileExW with MOVEFILE_REPLACE_EXISTING and
  // MOVEFILE_WRITE_THROUGH on Windows. Both in one directory.
  ErrorCode (*replaceFile)(const PathUnit* from, const PathUnit* to);
  // The folder a user's application data goes in, UTF-8 with '/' separators
  // and no '/' at its end. POSIX: $XDG_DATA_HOME when it is an absolute path,
  // else $HOME/.local/share, else the password database's home directory
  // followed by /.local/share. Windows: %APPDATA% when it is set, else the
  // roaming application data known folder, asked of shell32 loaded at run time
  // (SHGetFolderPathW), so that the library imports no DLL but the system's
  // KERNEL32 and msvcrt. kNotFound when none of them says.
  ErrorCode (*userDataFolder)(PathString* folder);
  // The running program's own file, UTF-8 with '/' separators: the link
  // /proc/self/exe on Linux, GetModuleFileNameW of the process elsewhere
  // (Windows); kNotSupported where the OS does not tell.
  ErrorCode (*executablePath)(PathString* path);
  // Directory stamps and complete listings, for what remembers a listing
  // (mount/case_listings.h). directoryStamp fills *stamp for the directory at
  // path, links followed: stat; on Windows a handle opened as entryIdentity
  // opens one, then GetFileInformationByHandle. listDirectory tells visit
  // every entry of the directory at path ("." and ".." left out, names the OS
  // gives that do not convert passed over, as a search passes them) and fills
  // *stamp as the directory was before its first entry was read. kNone only
  // when the listing was read to its end or visit stopped it; any failure of
  // the OS on the way (where a search would only end early) is given.
  ErrorCode (*directoryStamp)(const PathUnit* path, DirectoryStamp* stamp);
  ErrorCode (*listDirectory)(const PathUnit* path, DirectoryStamp* stamp, ListedNameVisitor visit,
                             void* context);
};

// The link rules of resolveBeneath and CheckLinks, combined with '|'.
constexpr uint32_t kStayBeneath = 1;  // no step leads out of the root
constexpr uint32_t kNoLinks = 2;      // no component is a link

// resolveBeneath, or where the OS cannot resolve beneath a directory itself,
// the same answer from a walk of one component at a time that never follows a
// link blindly: each directory opened beneath the last without following a
// link, each link's target (a relative one; an absolute one is refused) walked
// in its place.
ErrorCode CheckLinks(const PathUnit* root, const PathUnit* rest, uint32_t rules);

// openBeneath, or where the OS cannot open beneath a directory itself, the
// walk of CheckLinks, which then opens the last component beneath the
// directory it stands in without following a link (O_NOFOLLOW): a link put in
// its place after the look is refused, not followed.
ErrorCode OpenBeneath(const PathUnit* root, const PathUnit* rest, uint32_t rules,
                      const OpenRequest& request, FileHandle* file, int64_t* size);

// What the classic end-of-file call gives once a read has met the end: 1 on
// POSIX builds, and on Windows the value hosts of the DLL have always seen
// there (0x10, the bit the Microsoft runtime keeps for it).
#ifdef _WIN32
constexpr int32_t kEndOfFileIndicator = 0x10;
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

// Which names the OS takes for something else than the entry they spell
// (core/path.h): on Windows a device name opens the device in any directory,
// and trailing dots and spaces are trimmed; POSIX names are their own entries.
#ifdef _WIN32
constexpr AliasedNames kAliasedNames = AliasedNames::kWindows;
#else
constexpr AliasedNames kAliasedNames = AliasedNames::kNone;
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

// The table in use, and the one the OS's file filled. Tests replace entries
// of Calls() and put them back from DefaultCalls().
Syscalls& Calls();
const Syscalls& DefaultCalls();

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
bool CreateThreadKey(ThreadKey* key);
// From then on no hook of the key runs as a thread ends; what the threads
// held under it is the caller's to release (the OS may also run the hooks
// of the values still set, once, within the call: they must allow that).
void DeleteThreadKey(ThreadKey key);
// The calling thread's pointer, null until it sets one.
ThreadValue* GetThreadValue(ThreadKey key);
// False, nothing set, when the OS cannot hold it.
bool SetThreadValue(ThreadKey key, ThreadValue* value);

}  // namespace veskfs::platform

#endif  // VESKFS_OS_OS_H
