// POSIX calls behind the platform table.
//
// The same results as the Windows file for the same inputs: one-directory
// creation, files opened by one request (a directory is refused in every mode,
// as on Windows), a directory read entry by entry. A path is its bytes, handed to
// the OS as they are (os_path.cpp). Each failure's errno becomes the
// library's reason right where the call failed (ErrorOf).
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include "os/os.h"

namespace veskfs::platform {
namespace {

// Positions past 2 GiB on every build, 32-bit ones included (the build asks for
// _FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits wide");

// The one place an errno becomes the library's reason, read straight after
// the call that failed.
ErrorCode ErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ELOOP:
      return ErrorCode::kNotFound;
    case ENOTDIR:
      return ErrorCode::kNotADirectory;
    case EISDIR:
      return ErrorCode::kIsADirectory;
    case EEXIST:
    case ENOTEMPTY:
      return ErrorCode::kExists;
    case EACCES:
    case EPERM:
      return ErrorCode::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCode::kNoSpace;
    case EROFS:
      return ErrorCode::kReadOnlyFileSystem;
    case EINVAL:
    case EBADF:
      return ErrorCode::kBadArgument;
    case EILSEQ:
      return ErrorCode::kBadName;
    case ENAMETOOLONG:
      return ErrorCode::kPathTooLong;
    case EMFILE:
    case ENFILE:
      return ErrorCode::kTooManyOpenFiles;
    case ENOMEM:
      return ErrorCode::kOutOfMemory;
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ENOTSUP:
    case EXDEV:  // a rename to another file system
      return ErrorCode::kNotSupported;
    default:
      return ErrorCode::kIo;
  }
}
ErrorCode LastErrno() {
  return ErrorOf(errno);
}

ErrorCode posixPathType(const char* path, FileType* type) {
  struct stat st;
  if (::stat(path, &st) != 0) {
    *type = FileType::kMissing;
    return LastErrno();
  }
  *type = S_ISDIR(st.st_mode)   ? FileType::kDirectory
          : S_ISREG(st.st_mode) ? FileType::kFile
                                : FileType::kOther;
  return ErrorCode::kNone;
}

ErrorCode posixCreateDirectory(const char* path) {
  return ::mkdir(path, 0777) == 0 ? ErrorCode::kNone : LastErrno();
}

// An open search: the directory, read entry by entry, and the start of the
// names wanted.
struct Search {
  DIR* dir = nullptr;
  std::string prefix;
};

// Whether the entry name in the search's directory is one, where the entry
// itself does not say (a link is followed, as the attribute query does). Apart
// from nextMatch: its stat buffer would cost every other entry a larger frame.
[[gnu::noinline]] bool StatSaysDirectory(DIR* dir, const char* name) {
  struct stat st;
  return ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Fills record from the next entry whose name begins with the prefix. The name
// stays in the directory stream's entry, which readdir keeps until its next
// call on the stream: the record points there.
bool nextMatch(Search* search, FindRecord* record) {
  const size_t prefixLength = search->prefix.size();
  while (const struct dirent* entry = ::readdir(search->dir)) {
    if (prefixLength != 0 && std::strncmp(entry->d_name, search->prefix.c_str(), prefixLength) != 0)
      continue;
    const size_t length = std::strlen(entry->d_name);
    if (length >= kFindNameBytes) continue;  // cannot happen with NAME_MAX names
    // What the entry is, beyond whether it is a directory, is asked by findInfo.
    record->nameBytes = static_cast<uint32_t>(length);
    record->name = entry->d_name;
    const unsigned char type = entry->d_type;
    const bool isDirectory = type == DT_DIR || ((type == DT_UNKNOWN || type == DT_LNK) &&
                                                StatSaysDirectory(search->dir, entry->d_name));
    record->isDirectory = isDirectory;
    return true;
  }
  return false;
}

FindHandle posixFindFirst(const char* directory, const char* prefix, FindRecord* record) {
  auto search = std::make_unique<Search>();
  search->prefix = prefix;
  search->dir = ::opendir(directory[0] != '\0' ? directory : ".");
  if (search->dir == nullptr) return kNoSearch;
  if (!nextMatch(search.get(), record)) {
    ::closedir(search->dir);
    return kNoSearch;
  }
  return reinterpret_cast<FindHandle>(search.release());
}

bool posixFindNext(FindHandle handle, FindRecord* record) {
  return handle != kNoSearch && nextMatch(reinterpret_cast<Search*>(handle), record);
}

ErrorCode posixFindClose(FindHandle handle) {
  if (handle == kNoSearch) return ErrorCode::kBadArgument;
  auto* search = reinterpret_cast<Search*>(handle);
  const ErrorCode reason = ::closedir(search->dir) == 0 ? ErrorCode::kNone : LastErrno();
  delete search;
  return reason;
}

// The entry name, in the directory at, as FileInfo: its link bit from the
// entry itself, the rest from what it leads to. Read-only means that this
// process may not write it (its mode, its owner, a read-only mount).
ErrorCode InfoAt(int at, const char* name, FileInfo* info) {
  struct stat st;
  if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return LastErrno();
    *info = FileInfo();
    return ErrorCode::kNone;
  }
  FileInfo result;
  if (S_ISLNK(st.st_mode)) {
    result.flags |= kInfoLink;
    if (::fstatat(at, name, &st, 0) != 0) {
      if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) return LastErrno();
      *info = result;  // a link that leads nowhere
      return ErrorCode::kNone;
    }
  }
  if (S_ISREG(st.st_mode)) {
    result.type = FileType::kFile;
    result.size = static_cast<int64_t>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    result.type = FileType::kDirectory;
  } else {
    result.type = FileType::kOther;
  }
  result.modified = static_cast<int64_t>(st.st_mtime);
  if (::faccessat(at, name, W_OK, AT_EACCESS) != 0) result.flags |= kInfoReadOnly;
  *info = result;
  return ErrorCode::kNone;
}

ErrorCode posixFindInfo(FindHandle handle, const FindRecord* record, FileInfo* info) {
  if (handle == kNoSearch) return ErrorCode::kBadArgument;
  return InfoAt(::dirfd(reinterpret_cast<Search*>(handle)->dir), record->name, info);
}

ErrorCode posixStatPath(const char* path, FileInfo* info) {
  return InfoAt(AT_FDCWD, path, info);
}

// Every file the library opens: the request's flags as open(2) takes them,
// the descriptor kept from programs the host starts. A directory is refused in
// every mode (opened for reading, it is caught by the look at what was opened,
// which also tells a regular file, whose length it gives, from a device or a
// pipe).
int OpenFlags(const OpenRequest& request) {
  int flags = request.read && request.write ? O_RDWR : request.write ? O_WRONLY : O_RDONLY;
  if (request.create) flags |= O_CREAT;
  if (request.exclusive) flags |= O_EXCL;
  if (request.truncate) flags |= O_TRUNC;
  if (request.append) flags |= O_APPEND;
  return flags | O_CLOEXEC;
}

// What was opened as a file the library reads and writes: a directory is
// refused, and a regular file's length given. The descriptor is closed on
// failure.
ErrorCode KeepOpened(int fd, FileHandle* file, int64_t* size) {
  struct stat st;
  const bool looked = ::fstat(fd, &st) == 0;
  if (!looked || S_ISDIR(st.st_mode)) {
    const ErrorCode reason = looked ? ErrorCode::kIsADirectory : LastErrno();
    ::close(fd);
    return reason;
  }
  *size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  *file = static_cast<FileHandle>(fd);
  return ErrorCode::kNone;
}

ErrorCode posixOpenFile(const char* path, const OpenRequest& request, FileHandle* file,
                        int64_t* size) {
  if (path == nullptr || (!request.read && !request.write)) return ErrorCode::kBadArgument;
  int fd;
  do {
    fd = ::open(path, OpenFlags(request), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastErrno();
  return KeepOpened(fd, file, size);
}

ErrorCode posixFileSize(FileHandle file, int64_t* size) {
  struct stat st;
  if (file == kNoFile) return ErrorCode::kBadArgument;
  if (::fstat(static_cast<int>(file), &st) != 0) return LastErrno();
  *size = static_cast<int64_t>(st.st_size);
  return ErrorCode::kNone;
}

// pread may return less than asked before the end (a signal, a pipe); the loop
// makes a short count mean the end of the file.
ErrorCode posixReadAt(FileHandle file, void* buffer, uint32_t count, uint64_t offset,
                      uint32_t* got) {
  if (file == kNoFile || offset > static_cast<uint64_t>(INT64_MAX) - count)
    return ErrorCode::kBadArgument;
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(static_cast<int>(file), out + done, count - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastErrno();
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  *got = done;
  return ErrorCode::kNone;
}

ErrorCode posixReadNext(FileHandle file, void* buffer, uint32_t count, uint32_t* done) {
  if (file == kNoFile) return ErrorCode::kBadArgument;
  ssize_t n;
  do {
    n = ::read(static_cast<int>(file), buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastErrno();
  *done = static_cast<uint32_t>(n);
  return ErrorCode::kNone;
}

// write(2) may take less than asked (a signal, a full disk on the way): the
// loop goes on until all is written or the OS refuses, so that fewer bytes
// than asked always come with a reason.
ErrorCode posixWriteNext(FileHandle file, const void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (file == kNoFile) return ErrorCode::kBadArgument;
  const auto* in = static_cast<const char*>(buffer);
  while (*done < count) {
    const ssize_t n = ::write(static_cast<int>(file), in + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastErrno();
    if (n == 0) return ErrorCode::kNoSpace;
    *done += static_cast<uint32_t>(n);
  }
  return ErrorCode::kNone;
}

ErrorCode posixSeekFile(FileHandle file, int64_t offset, int origin, int64_t* position) {
  if (file == kNoFile || origin < SEEK_SET || origin > SEEK_END) return ErrorCode::kBadArgument;
  const off_t at = ::lseek(static_cast<int>(file), static_cast<off_t>(offset), origin);
  if (at < 0) return LastErrno();
  *position = static_cast<int64_t>(at);
  return ErrorCode::kNone;
}

// A signal may cut either call short before it did anything: both are tried
// again then.
ErrorCode posixSyncFile(FileHandle file) {
  if (file == kNoFile) return ErrorCode::kBadArgument;
  while (::fsync(static_cast<int>(file)) != 0) {
    if (errno != EINTR) return LastErrno();
  }
  return ErrorCode::kNone;
}

ErrorCode posixSetFileSize(FileHandle file, int64_t size) {
  if (file == kNoFile || size < 0) return ErrorCode::kBadArgument;
  while (::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return LastErrno();
  }
  return ErrorCode::kNone;
}

ErrorCode posixCloseFile(FileHandle file) {
  if (file == kNoFile) return ErrorCode::kBadArgument;
  return ::close(static_cast<int>(file)) == 0 ? ErrorCode::kNone : LastErrno();
}

// One openat2 of rest beneath the root's descriptor, the kernel keeping the
// rules at every step of its own walk, links included; flags (and mode, for a
// file it may make) as openat takes them. A rename elsewhere under the root
// makes the kernel give up (EAGAIN) rather than answer wrongly: the walk is
// tried again a few times. The descriptor, or -1 with errno set (ENOSYS where
// the kernel lacks openat2). The root is opened at each use, not kept from the
// mount: a host may mount more roots than it may hold descriptors.
int OpenAt2Beneath(const char* root, const char* rest, uint32_t rules, int flags) {
#if defined(__linux__) && defined(SYS_openat2)
  // The OS is handed root and rest as one path, where a '/' more between
  // them changes nothing; to openat2 a rest that starts with '/' is absolute.
  while (*rest == '/') ++rest;
  const int dir = ::open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) != 0 ? 0666 : 0;
  how.resolve = ((rules & kStayBeneath) != 0 ? RESOLVE_BENEATH : 0) |
                ((rules & kNoLinks) != 0 ? RESOLVE_NO_SYMLINKS : 0);
  long fd = -1;
  int error = 0;
  for (int tries = 0; tries < 8; ++tries) {
    fd = ::syscall(SYS_openat2, dir, rest[0] != '\0' ? rest : ".", &how, sizeof how);
    error = errno;
    if (fd >= 0 || (error != EAGAIN && error != EINTR)) break;
  }
  ::close(dir);
  errno = error;
  return static_cast<int>(fd);
#else
  (void)root, (void)rest, (void)rules, (void)flags;
  errno = ENOSYS;
  return -1;
#endif
}

// What an openat2 beneath the root refused for breaking the rules: a step out
// of the root (EXDEV), a link where none may be or a loop of links (ELOOP),
// still racing with renames (EAGAIN).
bool BrokeLinkRules(int error) {
  return error == EXDEV || error == ELOOP || error == EAGAIN;
}

ErrorCode posixResolveBeneath(const char* root, const char* rest, uint32_t rules) {
  const int fd = OpenAt2Beneath(root, rest, rules, O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return ErrorCode::kNone;
  }
  const int error = errno;
  if (error == ENOSYS) return ErrorCode::kNotSupported;
  // Anything else (a missing entry, one that may not be entered, a root that
  // cannot be opened) led nowhere outside: the use of the path tells why.
  return BrokeLinkRules(error) ? ErrorCode::kPermissionDenied : ErrorCode::kNone;
}

ErrorCode posixOpenBeneath(const char* root, const char* rest, uint32_t rules,
                           const OpenRequest& request, FileHandle* file, int64_t* size) {
  if (root == nullptr || rest == nullptr || (!request.read && !request.write))
    return ErrorCode::kBadArgument;
  const int fd = OpenAt2Beneath(root, rest, rules, OpenFlags(request));
  if (fd >= 0) return KeepOpened(fd, file, size);
  const int error = errno;
  if (error == ENOSYS) return ErrorCode::kNotSupported;
  return BrokeLinkRules(error) ? ErrorCode::kPermissionDenied : ErrorOf(error);
}

EntryIdentity IdentityOf(const struct stat& st) {
  return EntryIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

ErrorCode posixEntryIdentity(const char* path, EntryIdentity* identity) {
  struct stat st;
  if (::stat(path, &st) != 0) return LastErrno();
  *identity = IdentityOf(st);
  return ErrorCode::kNone;
}

// The stamp of the directory st describes, settled against the clock now.
DirectoryStamp StampOf(const struct stat& st) {
  constexpr int64_t kNano = 1000000000;
  const int64_t modified = static_cast<int64_t>(st.st_mtim.tv_sec) * kNano + st.st_mtim.tv_nsec;
  struct timespec now;
  const bool timed = ::clock_gettime(CLOCK_REALTIME, &now) == 0;
  const int64_t nowNanos = static_cast<int64_t>(now.tv_sec) * kNano + now.tv_nsec;
  return DirectoryStamp{IdentityOf(st), modified,
                        timed && nowNanos - modified > kStampSettlingSeconds * kNano};
}

ErrorCode posixDirectoryStamp(const char* path, DirectoryStamp* stamp) {
  struct stat st;
  if (::stat(path, &st) != 0) return LastErrno();
  if (!S_ISDIR(st.st_mode)) return ErrorCode::kNotADirectory;
  *stamp = StampOf(st);
  return ErrorCode::kNone;
}

// The stamp comes from the directory opened, before it is read; readdir's
// errno tells a failure from the end.
ErrorCode posixListDirectory(const char* path, DirectoryStamp* stamp, ListedNameVisitor visit,
                             void* context) {
  const int fd = ::open(path[0] != '\0' ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastErrno();
  struct stat st;
  DIR* const dir = ::fstat(fd, &st) == 0 ? ::fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    const ErrorCode reason = LastErrno();
    ::close(fd);
    return reason;
  }
  *stamp = StampOf(st);
  ErrorCode reason = ErrorCode::kNone;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) reason = LastErrno();
      break;
    }
    const char* const name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    const unsigned char type = entry->d_type;
    const ListedKind kind = type == DT_DIR                         ? ListedKind::kDirectory
                            : type == DT_UNKNOWN || type == DT_LNK ? ListedKind::kAsk
                                                                   : ListedKind::kOther;
    if (!visit(name, static_cast<uint32_t>(std::strlen(name)), kind, context)) break;
  }
  ::closedir(dir);
  return reason;
}

// A directory opened only to go on from it: O_PATH needs no permission to read
// the directory, where the OS has it.
#ifdef O_PATH
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kWalkFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Each ".." is opened from the directory below it, which the kernel resolves
// on the directory itself (links already followed), whatever the path's text
// was; the top of the tree is its own "..". No path text grows with the depth.
ErrorCode posixWalkUpIdentities(const char* path, IdentityVisitor visit, void* context) {
  struct stat st;
  if (::stat(path, &st) != 0) return LastErrno();
  if (visit(IdentityOf(st), context) || !S_ISDIR(st.st_mode)) return ErrorCode::kNone;
  int at = ::open(path, kWalkFlags);
  if (at < 0) return LastErrno();
  for (;;) {
    const int up = ::openat(at, "..", kWalkFlags);
    const int error = errno;
    ::close(at);
    if (up < 0) return ErrorOf(error);
    struct stat above;
    if (::fstat(up, &above) != 0) {
      const ErrorCode reason = LastErrno();
      ::close(up);
      return reason;
    }
    const bool top = IdentityOf(above) == IdentityOf(st);
    if (top || visit(IdentityOf(above), context)) {
      ::close(up);
      return ErrorCode::kNone;
    }
    st = above;
    at = up;
  }
}

// Linux refuses to unlink a directory with EISDIR; POSIX also allows EPERM,
// which is told apart by a look at the entry itself.
ErrorCode posixRemoveFile(const char* path) {
  if (::unlink(path) == 0) return ErrorCode::kNone;
  const int error = errno;
  struct stat st;
  if (error == EPERM && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
    return ErrorCode::kIsADirectory;
  return ErrorOf(error);
}

ErrorCode posixRemoveDirectory(const char* path) {
  return ::rmdir(path) == 0 ? ErrorCode::kNone : LastErrno();
}

ErrorCode posixRenameEntry(const char* from, const char* to) {
  return ::rename(from, to) == 0 ? ErrorCode::kNone : LastErrno();
}

// The directory's own sync is what makes the rename durable; a file system
// that cannot sync a directory (EINVAL) keeps its names by its own rules.
ErrorCode posixReplaceFile(const char* from, const char* to) {
  if (::rename(from, to) != 0) return LastErrno();
  const char* slash = std::strrchr(to, '/');
  const std::string directory = slash == nullptr ? std::string(".") : std::string(to, slash + 1);
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return LastErrno();
  ErrorCode result = ErrorCode::kNone;
  while (::fsync(dir) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) result = LastErrno();
    break;
  }
  ::close(dir);
  return result;
}

// An environment variable that holds an absolute path.
bool AbsoluteFromEnvironment(const char* name, PathString* value) {
  const char* text = std::getenv(name);
  if (text == nullptr || text[0] != '/') return false;
  value->assign(text);
  return true;
}

void TrimTrailingSlashes(PathString* path) {
  while (path->size() > 1 && path->back() == '/') path->pop_back();
}

ErrorCode posixUserDataFolder(PathString* folder) {
  PathString found;
  if (AbsoluteFromEnvironment("XDG_DATA_HOME", &found)) {
    TrimTrailingSlashes(&found);
    folder->swap(found);
    return ErrorCode::kNone;
  }
  if (!AbsoluteFromEnvironment("HOME", &found)) {
    struct passwd entry;
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 ||
        result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] != '/')
      return ErrorCode::kNotFound;
    found.assign(result->pw_dir);
  }
  TrimTrailingSlashes(&found);
  if (found == "/") found.clear();
  found.append("/.local/share");
  folder->swap(found);
  return ErrorCode::kNone;
}

ErrorCode posixExecutablePath(PathString* path) {
#if defined(__linux__)
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return LastErrno();
    if (static_cast<size_t>(length) < buffer.size()) {
      path->assign(buffer.data(), static_cast<size_t>(length));
      return ErrorCode::kNone;
    }
    buffer.resize(buffer.size() * 2);  // cut short: a longer path than PATH_MAX
  }
#else
  (void)path;
  return ErrorCode::kNotSupported;
#endif
}

// Filled by name: an entry's place in Calls never matters.
constexpr Syscalls kPosixCalls = [] {
  Syscalls c{};
  c.pathType = posixPathType;
  c.createDirectory = posixCreateDirectory;
  c.findFirst = posixFindFirst;
  c.findNext = posixFindNext;
  c.findClose = posixFindClose;
  c.findInfo = posixFindInfo;
  c.statPath = posixStatPath;
  c.openFile = posixOpenFile;
  c.fileSize = posixFileSize;
  c.readAt = posixReadAt;
  c.closeFile = posixCloseFile;
  c.syncFile = posixSyncFile;
  c.setFileSize = posixSetFileSize;
  c.readNext = posixReadNext;
  c.writeNext = posixWriteNext;
  c.seekFile = posixSeekFile;
  c.resolveBeneath = posixResolveBeneath;
  c.openBeneath = posixOpenBeneath;
  c.entryIdentity = posixEntryIdentity;
  c.walkUpIdentities = posixWalkUpIdentities;
  c.removeFile = posixRemoveFile;
  c.removeDirectory = posixRemoveDirectory;
  c.renameEntry = posixRenameEntry;
  c.replaceFile = posixReplaceFile;
  c.userDataFolder = posixUserDataFolder;
  c.executablePath = posixExecutablePath;
  c.directoryStamp = posixDirectoryStamp;
  c.listDirectory = posixListDirectory;
  return c;
}();

Syscalls gCalls = kPosixCalls;

// The directories a walk stands in, the root first, each opened beneath the
// one before without following a link; closed when the walk ends.
class DirectoryStack {
 public:
  explicit DirectoryStack(int root) { fds_.push_back(root); }
  ~DirectoryStack() {
    for (const int fd : fds_) ::close(fd);
  }
  DirectoryStack(const DirectoryStack&) = delete;
  DirectoryStack& operator=(const DirectoryStack&) = delete;
  int top() const { return fds_.back(); }
  bool atRoot() const { return fds_.size() == 1; }
  void push(int fd) { fds_.push_back(fd); }
  void pop() {
    ::close(fds_.back());
    fds_.pop_back();
  }
  // Above the root itself (a walk that need not stay beneath it).
  bool climb() {
    const int parent = ::openat(fds_.front(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return false;
    ::close(fds_.front());
    fds_.front() = parent;
    return true;
  }

 private:
  std::vector<int> fds_;
};

// The components of text, in front of those still to walk (kept last first).
void PushComponents(const std::string& text, std::vector<std::string>& pending) {
  size_t end = text.size();
  while (end > 0) {
    const size_t slash = text.rfind('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) pending.push_back(text.substr(start, end - start));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// As many links as Linux follows in one walk before it calls it a loop.
constexpr int kMaxLinks = 40;

// The walk of one component at a time, for a check (request null: kNone
// where the walk stops at a missing entry, a file or a directory it may not
// enter, since nothing led out) or for an open (request given: the last
// component opened beneath the directory the walk stands in, never through a
// link, into *opened; a step that cannot be made is the open's failure).
ErrorCode WalkBeneath(const char* root, const char* rest, uint32_t rules,
                      const OpenRequest* request, int* opened) {
  const auto stopped = [request](int error) {
    return request == nullptr ? ErrorCode::kNone : ErrorOf(error);
  };
  const int rootFd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return stopped(errno);  // the use of the path tells why
  DirectoryStack at(rootFd);
  std::vector<std::string> pending;
  PushComponents(rest, pending);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (!at.atRoot()) {
        at.pop();
      } else if ((rules & kStayBeneath) != 0 || !at.climb()) {
        return (rules & kStayBeneath) != 0 ? ErrorCode::kPermissionDenied : stopped(errno);
      }
      continue;
    }
    struct stat st;
    const bool exists = ::fstatat(at.top(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
      if ((rules & kNoLinks) != 0 || ++links > kMaxLinks) return ErrorCode::kPermissionDenied;
      std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
      const ssize_t got = ::readlinkat(at.top(), name.c_str(), &target[0], target.size());
      // A link that changed under the walk, or leads to an absolute path (which
      // the kernel's own walk beneath a directory refuses too), is refused.
      if (got <= 0 || static_cast<size_t>(got) >= target.size() || target[0] == '/')
        return ErrorCode::kPermissionDenied;
      target.resize(static_cast<size_t>(got));
      PushComponents(target, pending);
      continue;
    }
    if (request != nullptr && pending.empty()) {
      // O_NOFOLLOW: a link put in the entry's place since the look is refused.
      int fd;
      do {
        fd = ::openat(at.top(), name.c_str(), OpenFlags(*request) | O_NOFOLLOW, 0666);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) return errno == ELOOP ? ErrorCode::kPermissionDenied : ErrorOf(errno);
      *opened = fd;
      return ErrorCode::kNone;
    }
    if (!exists) return stopped(errno);
    if (!S_ISDIR(st.st_mode)) return stopped(ENOTDIR);  // nothing is walked past a file
    const int next =
        ::openat(at.top(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return errno == ELOOP ? ErrorCode::kPermissionDenied : stopped(errno);
    at.push(next);
  }
  if (request == nullptr) return ErrorCode::kNone;
  // The path ended at a directory: opened, it is refused as one.
  const int fd = ::openat(at.top(), ".", OpenFlags(*request));
  if (fd < 0) return ErrorOf(errno);
  *opened = fd;
  return ErrorCode::kNone;
}

}  // namespace

ErrorCode CheckLinks(const char* root, const char* rest, uint32_t rules) {
  const ErrorCode resolved = Calls().resolveBeneath(root, rest, rules);
  return resolved == ErrorCode::kNotSupported ? WalkBeneath(root, rest, rules, nullptr, nullptr)
                                              : resolved;
}

ErrorCode OpenBeneath(const char* root, const char* rest, uint32_t rules,
                      const OpenRequest& request, FileHandle* file, int64_t* size) {
  const ErrorCode opened = Calls().openBeneath(root, rest, rules, request, file, size);
  if (opened != ErrorCode::kNotSupported) return opened;
  int fd = -1;
  const ErrorCode walked = WalkBeneath(root, rest, rules, &request, &fd);
  return walked == ErrorCode::kNone ? KeepOpened(fd, file, size) : walked;
}

Syscalls& Calls() {
  return gCalls;
}
const Syscalls& DefaultCalls() {
  return kPosixCalls;
}

namespace {
void EndOfThread(void* value) {
  auto* held = static_cast<ThreadValue*>(value);
  held->atThreadEnd(held);
}
}  // namespace

bool CreateThreadKey(ThreadKey* key) {
  pthread_key_t made;
  if (::pthread_key_create(&made, EndOfThread) != 0) return false;
  *key = static_cast<ThreadKey>(made);
  return true;
}

void DeleteThreadKey(ThreadKey key) {
  ::pthread_key_delete(static_cast<pthread_key_t>(key));
}

ThreadValue* GetThreadValue(ThreadKey key) {
  return static_cast<ThreadValue*>(::pthread_getspecific(static_cast<pthread_key_t>(key)));
}

bool SetThreadValue(ThreadKey key, ThreadValue* value) {
  return ::pthread_setspecific(static_cast<pthread_key_t>(key), value) == 0;
}

}  // namespace veskfs::platform
