/*
 * veskfs: file access for host applications through a small C interface.
 *
 * Two families of functions:
 *   veskfs...  directory, file and enumeration handles over system directories;
 *   veskFS...  a process-wide table of mount names ("app:") and stream stubs.
 *
 * Conventions that hold for every function:
 *   - Every path is NUL-terminated UTF-8. Each '\' is taken as '/'. The caller's
 *     string is never written. On Windows a path that is not valid UTF-8 names
 *     nothing (the call fails and makes nothing), and an entry whose name is
 *     not valid UTF-16 is not listed; on POSIX a name is bytes and any bytes
 *     reach their entry.
 *   - Failure is reported through the result: NULL for a handle, 0 for a bool,
 *     a count, a position or a length, -1 for veskfsSeek. No function ever
 *     crashes on a NULL handle or path. After a call returned its failure value,
 *     veskfsLastError says why (see "Error codes" below); a call that succeeds
 *     leaves it as it was.
 *   - A bool (veskfsBool) is one byte, 0 or 1.
 *   - The system decides what a name matches: case exactly on Linux, in any
 *     case on Windows (mount names always exactly; a root mounted with
 *     VESKFS_MOUNT_CASE_INSENSITIVE matches in any case everywhere). Symbolic
 *     links are followed (under a root mounted with VESKFS_MOUNT_CONFINED
 *     only where they stay inside it; with VESKFS_MOUNT_NO_LINKS not at
 *     all). ".." is an ordinary step, also in a vesk path, where
 *     it is not confined to the mounted directory unless the root was mounted
 *     with VESKFS_MOUNT_CONFINED. A relative mount directory is
 *     resolved again at each use, so a change of the current directory moves
 *     the mount.
 *   - Whatever a function hands out is released by its close function; the only
 *     memory the host releases itself are the names from veskfsGetName and
 *     veskfsGetFullName, with veskfsFreeName.
 *
 * How each function below is described: first what it does, then
 *   Params   each parameter;
 *   Returns  the result of a call that succeeds;
 *   Fails    the failure value, and when it is returned;
 *   Reasons  what veskfsLastError gives after that failure. "The system's
 *            reason" is the code of the operating system's refusal (such as
 *            VESKFS_ERR_PERMISSION_DENIED, VESKFS_ERR_PATH_TOO_LONG for a name
 *            longer than 255 units, VESKFS_ERR_TOO_MANY_OPEN_FILES). A
 *            function that allocates can also fail with
 *            VESKFS_ERR_OUT_OF_MEMORY, and then leaves nothing allocated;
 *   Threads  which threads may call it, and when (the rules just below).
 *
 * Threads: the library starts none. Distinct handles and stubs share no state
 * and may be used from different threads; calls on one handle or stub must not
 * overlap. The mount table may be used from any thread at any time: mounting,
 * unmounting, translating, listing, veskFSStat, opening by vesk path and
 * veskFSCreateDirectory run concurrently (lookups share a lock, changes take
 * it alone). A file, stub or
 * enumeration opened through a mount stays usable after its name is
 * unmounted. The last error is kept per thread. A name handed out by
 * veskfsGetName or veskfsGetFullName may be freed on another thread than the
 * one that took it.
 *
 * Open modes (veskfsCreateFile, veskfsCreateFileIndir, veskFSCreateStub):
 *   mode  stream  makes missing directories
 *   0     "rb"    no
 *   1     "wb"    yes
 *   2     "ab"    yes
 *   3     "rb+"   no
 *   4     "wb+"   yes
 *   5     "ab+"   yes
 * Other values open nothing and make nothing, except that values of 8 and above
 * use only their low three bits (mode & 7: 9 opens as 1, 14 as 6, which opens
 * nothing), making directories as modes 1, 2, 4, 5 do. Negative values open
 * nothing and make nothing.
 * In modes 3, 4 and 5 reads and writes may follow each other in any order.
 *
 * Positions, end of file and buffering, the same on every OS: right after
 * opening the position is 0 in every mode (2 and 5 too); in modes 2 and 5
 * every write goes to the end of the file as the system finds it when the
 * bytes reach it, and the position is then where that write ended. A read
 * that meets the end of the file sets the end-of-file state, which stays until
 * a seek or a write, whatever another handle adds meanwhile. Each open file has one buffer of the
 * library's own, made at its first read or write: writes smaller than the
 * buffer wait there (other handles, veskfsStat and listings do not see them)
 * until it is full, a flush, a seek, a size, a read or the close; a read or
 * write of at least the buffer's size (any read of 64 KiB or more) goes
 * straight to the system. The buffer is 4 KiB, grows to 64 KiB while a file
 * is read or written in turn, and to at most 256 KiB while one is read in
 * turn for long.
 */
#ifndef VESKFS_H
#define VESKFS_H

#include <stdint.h>

/* The library's version. These three lines are the one place it is written:
 * the build reads them (the CMake package, veskfs.pc, the shared library's
 * version and vesk --version all follow). VESKFS_VERSION is
 * major * 10000 + minor * 100 + patch, for comparisons in #if. */
#define VESKFS_VERSION_MAJOR 0
#define VESKFS_VERSION_MINOR 2
#define VESKFS_VERSION_PATCH 0
#define VESKFS_VERSION \
  (VESKFS_VERSION_MAJOR * 10000 + VESKFS_VERSION_MINOR * 100 + VESKFS_VERSION_PATCH)
#define VESKFS_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
#define VESKFS_VERSION_TEXT(major, minor, patch) VESKFS_VERSION_TEXT_(major, minor, patch)
/* "major.minor.patch", as "0.2.0". */
#define VESKFS_VERSION_STRING \
  VESKFS_VERSION_TEXT(VESKFS_VERSION_MAJOR, VESKFS_VERSION_MINOR, VESKFS_VERSION_PATCH)

#if defined(_WIN32) && !defined(_WIN64)
#define VESKFS_CALL __cdecl
#else
#define VESKFS_CALL
#endif

#if defined(VESKFS_BUILDING) && !defined(_WIN32)
#define VESKFS_API __attribute__((visibility("default")))
#else
/* On Windows the DLL's exports are listed in its .def file. */
#define VESKFS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One byte, 0 (false) or 1 (true). */
typedef uint8_t veskfsBool;

/* A directory handle, opened on a system directory. */
typedef struct veskfsDirHandle veskfsDirHandle;
/* File and enumeration handles share one record and one close function. */
typedef struct veskfsHandle veskfsFileHandle;
typedef struct veskfsHandle veskfsEnumHandle;

/* ---- Error codes -------------------------------------------------------- */

/* The reasons a call can fail. Each thread has its own last error: a call that
 * returns its failure value sets it, a call that succeeds leaves it unchanged
 * (as errno; also one that got there through tries that failed: a directory
 * made first, a later root, a case lookup, an archive after the directory
 * attempt), veskfsClearError sets it to VESKFS_ERR_NONE. A path below a
 * regular file ("a.txt/x") fails with VESKFS_ERR_NOT_A_DIRECTORY on every
 * system, for opening a directory, listing or mounting it as for opening a
 * file. */
#define VESKFS_ERR_NONE 0
#define VESKFS_ERR_NOT_FOUND 1             /* no such file or directory */
#define VESKFS_ERR_NOT_A_DIRECTORY 2       /* a part of the path is not a directory */
#define VESKFS_ERR_IS_A_DIRECTORY 3        /* a directory where a file was wanted */
#define VESKFS_ERR_EXISTS 4                /* the entry already exists */
#define VESKFS_ERR_PERMISSION_DENIED 5     /* the system refused access */
#define VESKFS_ERR_NO_SPACE 6              /* the device is full */
#define VESKFS_ERR_READ_ONLY_FILE_SYSTEM 7 /* writing where nothing may be written */
#define VESKFS_ERR_IO 8                    /* the device failed to read or write */
#define VESKFS_ERR_BAD_ARGUMENT 9          /* NULL, empty, bad mode or origin */
#define VESKFS_ERR_BAD_NAME 10             /* a name that cannot be converted */
#define VESKFS_ERR_PATH_TOO_LONG 11        /* longer than the system takes */
#define VESKFS_ERR_TOO_MANY_OPEN_FILES 12  /* the process's limit of open files */
#define VESKFS_ERR_OUT_OF_MEMORY 13        /* an allocation failed */
#define VESKFS_ERR_NOT_MOUNTED 14          /* no mount for the vesk path's prefix */
#define VESKFS_ERR_NOT_SUPPORTED 15        /* an operation this file system declines */

/* The last error of the calling thread.
 * Returns  a VESKFS_ERR_... code: the reason of this thread's last failed
 *          call, VESKFS_ERR_NONE when none failed since the thread began or
 *          since veskfsClearError.
 * Fails    never; it sets nothing.
 * Threads  any thread; each sees only its own last error, no lock is taken. */
VESKFS_API int32_t VESKFS_CALL veskfsLastError(void);
/* Sets the calling thread's last error to VESKFS_ERR_NONE.
 * Fails    never.
 * Threads  any thread; other threads' last errors are not touched. */
VESKFS_API void VESKFS_CALL veskfsClearError(void);
/* A static English sentence for code, such as "no such file or directory";
 * "unknown error" for a number that is no code. Never NULL; never freed.
 * Params   code     a VESKFS_ERR_... code, or any number.
 * Returns  the sentence, static text the host must not free or write.
 * Fails    never; it sets nothing.
 * Threads  any thread, at any time. */
VESKFS_API const char* VESKFS_CALL veskfsErrorText(int32_t code);

/* ---- Metadata ----------------------------------------------------------- */

/* What veskfsStat, veskFSStat and veskfsGetInfo tell of an entry. The layout is
 * the same on every platform: 24 bytes, no padding. Links are followed: size,
 * type and time are those of the entry a link leads to. */
typedef struct veskfsInfo {
  int64_t size;     /* bytes; 0 for a directory */
  int64_t modified; /* last modification, seconds since 1970-01-01 00:00 UTC */
  int32_t type;     /* VESKFS_TYPE_... */
  int32_t flags;    /* VESKFS_INFO_... bits */
} veskfsInfo;

#define VESKFS_TYPE_MISSING 0
#define VESKFS_TYPE_FILE 1
#define VESKFS_TYPE_DIRECTORY 2
#define VESKFS_TYPE_OTHER 3 /* device, FIFO, socket */

/* This process may not write the entry (or, on Windows, it carries the
 * read-only attribute). */
#define VESKFS_INFO_READ_ONLY 1
/* The path names a symbolic link (the other fields describe its target). */
#define VESKFS_INFO_LINK 2

/* ---- Directory handles ------------------------------------------------- */

/* Opens a handle on an existing system directory (a trailing ':' is ignored).
 * NULL for a NULL or empty path, a missing path or a regular file.
 * Params   path     the directory's system path.
 * Returns  a handle, closed with veskfsCloseDir.
 * Fails    NULL, with nothing opened.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty path), VESKFS_ERR_NOT_FOUND
 *          (missing), VESKFS_ERR_NOT_A_DIRECTORY (a file, also written with a
 *          trailing '/'), VESKFS_ERR_BAD_NAME (a path that cannot be
 *          converted), or the system's reason (VESKFS_ERR_PATH_TOO_LONG).
 * Threads  any thread. */
VESKFS_API veskfsDirHandle* VESKFS_CALL veskfsOpenDir(const char* path);
/* Closes a directory handle; NULL is ignored. Files and enumerations opened in
 * it stay usable.
 * Params   dir      a handle from veskfsOpenDir, or NULL; dead afterwards.
 * Fails    never; it sets nothing.
 * Threads  any thread, while no other call on dir runs. */
VESKFS_API void VESKFS_CALL veskfsCloseDir(veskfsDirHandle* dir);
/* Sets *exists to whether path (relative to dir) names an existing entry that is
 * not a directory. Returns 1 when it answered; 0 for a NULL dir, path or exists,
 * in which case *exists is not written.
 * Params   dir      a directory handle.
 *          path     relative to dir.
 *          exists   receives 1 or 0; 0 also when the entry cannot be reached
 *                   or path cannot be converted.
 * Returns  1: *exists holds the answer (a missing entry is an answer).
 * Fails    0, *exists untouched.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL dir, path or exists).
 * Threads  any thread; calls on one dir must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsIsFileExist(veskfsDirHandle* dir, const char* path,
                                                    veskfsBool* exists);
/* As veskfsIsFileExist, for an existing directory.
 * Params   dir, path, exists as veskfsIsFileExist takes them.
 * Returns  1: *exists holds whether path names an existing directory.
 * Fails    0, *exists untouched.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL dir, path or exists).
 * Threads  any thread; calls on one dir must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsIsDirectoryExist(veskfsDirHandle* dir, const char* path,
                                                         veskfsBool* exists);
/* Fills *info for the entry at path, relative to dir as veskfsIsFileExist takes
 * it ("" is dir itself). Returns 1 when *info was filled: a missing entry is
 * an answer, with type VESKFS_TYPE_MISSING. 0, *info untouched, for a NULL
 * argument or when the question cannot be answered (access refused, a name
 * that cannot be converted).
 * Params   dir      a directory handle.
 *          path     relative to dir; "" is dir itself.
 *          info     receives the entry's size, time, type and flags.
 * Returns  1: *info filled.
 * Fails    0, *info untouched.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL dir, path or info),
 *          VESKFS_ERR_BAD_NAME (a path that cannot be converted), or the
 *          system's reason (VESKFS_ERR_PATH_TOO_LONG,
 *          VESKFS_ERR_PERMISSION_DENIED).
 * Threads  any thread; calls on one dir must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsStat(veskfsDirHandle* dir, const char* path,
                                             veskfsInfo* info);
/* Changing operations. The native file system declines them all: on a handle
 * from veskfsOpenDir they return 0 with VESKFS_ERR_NOT_SUPPORTED and change
 * nothing on disk. Any thread, one call per handle at a time. Each one:
 * Returns  1 when done; a handle from veskfsOpenDir never gives it.
 * Fails    0, nothing changed on disk.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (a NULL dir or path), else
 *          VESKFS_ERR_NOT_SUPPORTED.
 * Threads  any thread; calls on one dir must not overlap. */

/* Would delete the directory at path.
 * Params   dir      a directory handle.
 *          path     relative to dir. */
VESKFS_API veskfsBool VESKFS_CALL veskfsDeleteDirectory(veskfsDirHandle* dir, const char* path);
/* Would delete the file at path.
 * Params   dir      a directory handle.
 *          path     relative to dir. */
VESKFS_API veskfsBool VESKFS_CALL veskfsDeleteFile(veskfsDirHandle* dir, const char* path);
/* Would rename from to to.
 * Params   dir      a directory handle.
 *          from     relative to dir; NULL gives VESKFS_ERR_BAD_ARGUMENT.
 *          to       relative to dir; NULL gives VESKFS_ERR_BAD_ARGUMENT. */
VESKFS_API veskfsBool VESKFS_CALL veskfsRenameFile(veskfsDirHandle* dir, const char* from,
                                                   const char* to);
/* Would copy from to to.
 * Params   dir, from, to as veskfsRenameFile takes them.
 *          flag     not looked at. */
VESKFS_API veskfsBool VESKFS_CALL veskfsCopyFile(veskfsDirHandle* dir, const char* from,
                                                 const char* to, uint32_t flag);
/* Would move from to to.
 * Params   dir, from, to as veskfsRenameFile takes them.
 *          flag     not looked at. */
VESKFS_API veskfsBool VESKFS_CALL veskfsMoveFile(veskfsDirHandle* dir, const char* from,
                                                 const char* to, uint32_t flag);
/* Would begin a transaction on dir.
 * Params   dir      a directory handle; NULL gives VESKFS_ERR_BAD_ARGUMENT. */
VESKFS_API veskfsBool VESKFS_CALL veskfsBeginTrans(veskfsDirHandle* dir);
/* Would commit dir's transaction.
 * Params   dir      as veskfsBeginTrans takes it. */
VESKFS_API veskfsBool VESKFS_CALL veskfsCommitTrans(veskfsDirHandle* dir);

/* ---- File handles ------------------------------------------------------ */

/* Opens path, relative to dir, in one of the open modes. NULL for a NULL dir, a
 * NULL or empty path, or when the file cannot be opened. The handle does not
 * keep dir open: dir may be closed before or after it.
 * Params   dir      a directory handle.
 *          path     relative to dir.
 *          mode     one of the open modes (see above).
 * Returns  a file handle, closed with veskfsCloseFile or
 *          veskfsCloseFileChecked.
 * Fails    NULL, with nothing opened.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL dir, NULL or empty path, a mode that
 *          opens nothing), VESKFS_ERR_NOT_FOUND (a missing file or directory
 *          in modes 0 and 3), VESKFS_ERR_IS_A_DIRECTORY,
 *          VESKFS_ERR_NOT_A_DIRECTORY (a file as a directory in the path),
 *          VESKFS_ERR_BAD_NAME, or the system's reason
 *          (VESKFS_ERR_PERMISSION_DENIED for a read-only file in a writing
 *          mode, VESKFS_ERR_PATH_TOO_LONG, VESKFS_ERR_TOO_MANY_OPEN_FILES).
 * Threads  any thread; calls on one dir must not overlap. */
VESKFS_API veskfsFileHandle* VESKFS_CALL veskfsCreateFileIndir(veskfsDirHandle* dir,
                                                               const char* path, int32_t mode);
/* Opens a file by full system path. An existing entry splits after its last '/'.
 * A file that does not exist yet is written as an existing directory, a ':', and
 * the path inside it: "C:/game/save:slots/1.dat" opens slots/1.dat inside
 * C:/game/save, making slots in modes 1, 2, 4 and 5. On Windows the ':' of a
 * leading drive letter never splits: "C:/game/new.dat" that does not exist
 * gives NULL. Only this form creates a file by full path. NULL on any
 * failure.
 * Params   path     a full system path, split as just said.
 *          mode     one of the open modes.
 * Returns  a file handle, closed with veskfsCloseFile or
 *          veskfsCloseFileChecked; it holds the directory it opened.
 * Fails    NULL, with nothing opened.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty path), VESKFS_ERR_NOT_FOUND
 *          (nothing at path and no ':' to split at), VESKFS_ERR_BAD_NAME (a
 *          path that cannot be converted), the reasons of veskfsOpenDir for
 *          the directory part and of veskfsCreateFileIndir for the rest.
 * Threads  any thread. */
VESKFS_API veskfsFileHandle* VESKFS_CALL veskfsCreateFile(const char* path, int32_t mode);
/* Closes a file or enumeration handle; NULL is ignored. Whether the file's data
 * reached the system is not reported: veskfsCloseFileChecked reports it.
 * Params   file     a file or enumeration handle, or NULL; dead afterwards.
 * Fails    never; it sets nothing.
 * Threads  any thread, while no other call on file runs. */
VESKFS_API void VESKFS_CALL veskfsCloseFile(veskfsFileHandle* file);
/* Reads up to size bytes into buffer; returns the count read, short at the end
 * of the file or on a read error (0 for a NULL handle or buffer, and for a file
 * opened in mode 1 or 2). A short count with veskfsError 0 is a read error.
 * Params   file     a file handle.
 *          buffer   receives the bytes.
 *          size     the most bytes to read.
 * Returns  the count read; less than size at the end of the file.
 * Fails    a short count (0 for the cases above).
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle, NULL buffer,
 *          a file opened in mode 1 or 2); after a read error the system's
 *          reason (VESKFS_ERR_IO). The end of the file sets nothing.
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API uint32_t VESKFS_CALL veskfsRead(veskfsFileHandle* file, void* buffer, uint32_t size);
/* Writes size bytes from buffer; returns the count written, short on failure
 * (0 for a NULL handle or buffer, and for a file opened in mode 0). The count
 * may still be buffered: veskfsFlush and veskfsCloseFileChecked tell whether it
 * reached the system. After a failed or short write every write returns 0
 * until a successful veskfsSeek.
 * Params   file     a file handle.
 *          buffer   the bytes to write.
 *          size     their count.
 * Returns  size.
 * Fails    a short count (0 for the cases above).
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle, NULL buffer,
 *          a file opened in mode 0), or the system's reason for the failed
 *          write (VESKFS_ERR_NO_SPACE, VESKFS_ERR_IO), which each refused
 *          write after it gives again.
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API uint32_t VESKFS_CALL veskfsWrite(veskfsFileHandle* file, const void* buffer,
                                            uint32_t size);
/* The position from the start of the file; -1 when it cannot be had or does not
 * fit 31 bits (at or past 2 GiB, VESKFS_ERR_NOT_SUPPORTED: see veskfsTell64);
 * 0 for a NULL handle.
 * Params   file     a file handle.
 * Returns  the position, 0 to 2^31 - 1.
 * Fails    -1; 0 for a NULL or enumeration handle.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle),
 *          VESKFS_ERR_NOT_SUPPORTED (at or past 2 GiB), or the system's
 *          reason.
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API int32_t VESKFS_CALL veskfsTell(veskfsFileHandle* file);
/* origin 0: from the start, 1: from the current position, 2: from the end.
 * Returns 0 on success, non-zero on failure, -1 for a NULL handle.
 * Params   file     a file handle.
 *          offset   bytes from origin; may reach past the end (nothing is
 *                   written until a write).
 *          origin   0, 1 or 2.
 * Returns  0; the end-of-file state is cleared.
 * Fails    non-zero, the position unchanged; -1 for a NULL handle.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle, an origin
 *          other than 0, 1, 2, a target before the start), or the system's
 *          reason.
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API int32_t VESKFS_CALL veskfsSeek(veskfsFileHandle* file, int32_t offset, int32_t origin);
/* The position as a 64-bit number; -1 for a NULL handle or on failure.
 * Params   file     a file handle.
 * Returns  the position, 0 or more.
 * Fails    -1.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle), or the
 *          system's reason.
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API int64_t VESKFS_CALL veskfsTell64(veskfsFileHandle* file);
/* As veskfsSeek with a 64-bit offset: 0 on success; on failure non-zero, with
 * the position unchanged (-1 for a NULL handle or an origin other than 0, 1,
 * 2).
 * Params   file     a file handle.
 *          offset   bytes from origin, past 2 GiB too.
 *          origin   0, 1 or 2, as veskfsSeek takes it.
 * Returns  0; the end-of-file state is cleared.
 * Fails    -1, the position unchanged.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle, a bad origin,
 *          a target before the start), or the system's reason.
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API int32_t VESKFS_CALL veskfsSeek64(veskfsFileHandle* file, int64_t offset, int32_t origin);
/* The length a reader of this handle would see now, bytes written through it
 * included. Neither the position nor the end-of-file state changes. -1 for a
 * NULL handle or on failure.
 * Params   file     a file handle.
 * Returns  the length in bytes.
 * Fails    -1.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle), or the
 *          system's reason.
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API int64_t VESKFS_CALL veskfsSize(veskfsFileHandle* file);
/* 1 once a read has met the end of the file (cleared by a successful seek); 0
 * before that and for a NULL handle.
 * Params   file     a file handle.
 * Returns  1 or 0, the end-of-file state (0 is an answer, not a failure).
 * Fails    0 for a NULL or enumeration handle.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle).
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsError(veskfsFileHandle* file);
/* Declined by native files: returns 0 and leaves the file as it is (0 also for
 * a NULL handle).
 * Params   file     a file handle.
 *          size     the length asked for.
 * Returns  1 when done; a native file never gives it.
 * Fails    0, the file unchanged.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle), else
 *          VESKFS_ERR_NOT_SUPPORTED.
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsResize(veskfsFileHandle* file, uint32_t size);
/* Hands what the handle has buffered to the system. 1 when every byte written
 * through the handle so far has reached it without error; 0 for a NULL handle
 * and once any write or flush of the handle has failed (a later flush that
 * succeeds does not make it 1 again).
 * Params   file     a file handle.
 * Returns  1.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle), or the
 *          system's reason for the failed write or flush (VESKFS_ERR_NO_SPACE,
 *          VESKFS_ERR_IO).
 * Threads  any thread; calls on one file must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsFlush(veskfsFileHandle* file);
/* Closes the handle as veskfsCloseFile does, in every case, and returns 1 only
 * when the last flush and the close succeeded and no earlier write failed. 0
 * for NULL, and for an enumeration handle (which it closes).
 * Params   file     a file handle (or an enumeration handle), or NULL; dead
 *                   afterwards whatever the result.
 * Returns  1: every byte written reached the system.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL, an enumeration handle), or the
 *          system's reason for the failed write, flush or close
 *          (VESKFS_ERR_NO_SPACE, VESKFS_ERR_IO).
 * Threads  any thread, while no other call on file runs. */
VESKFS_API veskfsBool VESKFS_CALL veskfsCloseFileChecked(veskfsFileHandle* file);

/* ---- Enumeration handles ----------------------------------------------- */

/* Walks the directory at path relative to dir ("" is dir itself, "sub/" a
 * subdirectory). A path without a trailing '/' lists the entries of its parent
 * whose names begin with its last component, also when it names a directory.
 * NULL for a NULL dir or path, or when the directory does not exist.
 * Params   dir      a directory handle.
 *          path     relative to dir, as just said.
 * Returns  an enumeration handle before its first entry, closed with
 *          veskfsCloseEnum; it does not keep dir open.
 * Fails    NULL, with nothing opened.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL dir or path), VESKFS_ERR_NOT_FOUND
 *          (no such directory), VESKFS_ERR_NOT_A_DIRECTORY (a file, also
 *          written with a trailing '/'), VESKFS_ERR_BAD_NAME, or the system's
 *          reason.
 * Threads  any thread; calls on one dir must not overlap. */
VESKFS_API veskfsEnumHandle* VESKFS_CALL veskfsCreateEnumIndir(veskfsDirHandle* dir,
                                                               const char* path);
/* Walks a directory by system path, split as veskfsCreateFile splits it:
 * "C:/data/docs/" walks docs. NULL on any failure.
 * Params   path     a full system path; the part after the split is taken as
 *                   veskfsCreateEnumIndir takes its path.
 * Returns  an enumeration handle before its first entry, closed with
 *          veskfsCloseEnum; it holds the directory it opened.
 * Fails    NULL, with nothing opened.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty path), VESKFS_ERR_NOT_FOUND
 *          (nothing at path and no ':' to split at), VESKFS_ERR_BAD_NAME, the
 *          reasons of veskfsOpenDir for the directory part and of
 *          veskfsCreateEnumIndir for the rest.
 * Threads  any thread. */
VESKFS_API veskfsEnumHandle* VESKFS_CALL veskfsCreateEnum(const char* path);
/* Steps to the next entry ("." and ".." are skipped): 1 on an entry, 0 at the
 * end (and on every later call until veskfsReset) or for a NULL handle. The
 * order of the entries is the system's.
 * Params   h        an enumeration handle.
 * Returns  1: h is on an entry; 0 at the end, which is no failure and sets
 *          nothing.
 * Fails    0 for a NULL handle or a file handle.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or file handle).
 * Threads  any thread; calls on one h must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsMoveNext(veskfsEnumHandle* h);
/* Goes back to before the first entry; NULL is ignored.
 * Params   h        an enumeration handle, or NULL.
 * Fails    never; it sets nothing.
 * Threads  any thread; calls on one h must not overlap. */
VESKFS_API void VESKFS_CALL veskfsReset(veskfsEnumHandle* h);
/* On 1, *name holds a new copy of the current entry's name, owned by the host
 * and released with veskfsFreeName. 0, with *name untouched and nothing
 * allocated, outside an entry (before the first veskfsMoveNext, after the last)
 * or for a NULL h or name.
 * Params   h        an enumeration handle.
 *          name     receives the copy, NUL-terminated UTF-8.
 * Returns  1: *name is the host's, to release with veskfsFreeName, on any
 *          thread.
 * Fails    0, *name untouched, nothing allocated.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or file handle, NULL name),
 *          VESKFS_ERR_NOT_FOUND (outside an entry).
 *          The same for a listing by system path and by vesk path.
 * Threads  any thread; calls on one h must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsGetName(veskfsEnumHandle* h, char** name);
/* As veskfsGetName, with the enumeration's path in front of the name, joined
 * as they are, and a '/' after a directory's name. When the path is "" or ends
 * in '/' this is a path that veskfsCreateFileIndir and veskfsCreateEnumIndir
 * accept on the same directory handle; a path without the '/' gives names
 * that open nothing ("docs" lists docs/ as "docsdocs/"). A walk made by
 * veskFSCreateEnum gives vesk paths ("app:levels/1.txt").
 * Params   h         an enumeration handle.
 *          fullName  receives the copy, NUL-terminated UTF-8.
 * Returns  1: *fullName is the host's, to release with veskfsFreeName, on any
 *          thread.
 * Fails    0, *fullName untouched, nothing allocated.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or file handle, NULL fullName),
 *          VESKFS_ERR_NOT_FOUND (outside an entry).
 * Threads  any thread; calls on one h must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsGetFullName(veskfsEnumHandle* h, char** fullName);
/* 1 when the current entry is a directory; 0 for a file, outside an entry or
 * for a NULL handle.
 * Params   h        an enumeration handle.
 * Returns  1 or 0, the answer; 0 for a file or outside an entry sets nothing.
 * Fails    0 for a NULL handle or a file handle.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or file handle).
 * Threads  any thread; calls on one h must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsIsDirectory(veskfsEnumHandle* h);
/* Fills *info for the current entry, as veskfsStat would for its path; where
 * the system's directory search already carries size and time (Windows), no
 * further system call is made. 0, *info untouched, outside an entry, for a
 * NULL h or info, or when the entry cannot be asked about.
 * Params   h        an enumeration handle.
 *          info     receives the entry's size, time, type and flags.
 * Returns  1: *info filled.
 * Fails    0, *info untouched.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or file handle, NULL info),
 *          VESKFS_ERR_NOT_FOUND (outside an entry), or the system's reason.
 * Threads  any thread; calls on one h must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskfsGetInfo(veskfsEnumHandle* h, veskfsInfo* info);
/* The same function as veskfsCloseFile (one entry point under two names).
 * Params   h        an enumeration handle, or NULL; dead afterwards.
 * Fails    never; it sets nothing.
 * Threads  any thread, while no other call on h runs. */
VESKFS_API void VESKFS_CALL veskfsCloseEnum(veskfsEnumHandle* h);
/* Releases a name from veskfsGetName or veskfsGetFullName; NULL is ignored. Any
 * thread may release a name, also one another thread took: the array is kept
 * for the releasing thread's next short name.
 * Params   name     a name the library handed out, or NULL; dead afterwards.
 * Fails    never; it sets nothing.
 * Threads  any thread, also one that did not take the name. */
VESKFS_API void VESKFS_CALL veskfsFreeName(char* name);

/* ---- Mount table ------------------------------------------------------- */

/* Does nothing; the library needs no initialisation.
 * Fails    never; it sets nothing.
 * Threads  any thread, at any time. */
VESKFS_API void VESKFS_CALL veskFSInitFileSystem(void);
/* Mounts an existing system directory under name (usually a word and a ':',
 * "app:"). Names are matched exactly, case included. A vesk path selects the
 * mount named by its text up to and including its first ':', so only a name
 * whose one ':' is its last character can be reached. A name already mounted
 * is left as it is. The host is not told whether the mount was made, but a
 * mount not made sets the last error (VESKFS_ERR_EXISTS for a name taken).
 * Params   name        the mount name, copied.
 *          systemPath  an existing system directory (never an archive: a
 *                      file gives VESKFS_ERR_NOT_A_DIRECTORY), copied.
 * Fails    silently: no result; clear the last error first to learn of it.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty name or systemPath),
 *          VESKFS_ERR_EXISTS (name taken), VESKFS_ERR_NOT_FOUND (no such
 *          directory), VESKFS_ERR_NOT_A_DIRECTORY (a file), or the system's
 *          reason.
 * Threads  any thread, at any time; it takes the mount table's lock alone and
 *          waits for the lookups that hold it. */
VESKFS_API void VESKFS_CALL veskFSMountPath(const char* name, const char* systemPath);

/* Flags of veskFSMount, combined with '|'. */
/* Add the directory as a further root of a name already mounted (a name not
 * mounted yet is mounted). The roots of one name form a search path: reading,
 * existence tests, translation and listing look in them in the order they were
 * added (a root added with VESKFS_MOUNT_PREPEND goes in front of them);
 * writing goes to the first root that is not read-only. */
#define VESKFS_MOUNT_APPEND 0x1u
/* Nothing is written through this root: the writing modes (1 to 5) skip it,
 * and veskFSCreateDirectory refuses a path in or under its directory, however
 * it is spelt (decided by the identity of what the system resolves it to). */
#define VESKFS_MOUNT_READ_ONLY 0x2u
/* No vesk path reaches outside this root: "." and ".." are worked out as
 * text; a path whose ".." climbs above the root, that starts with '/', whose
 * first component holds a ':' (a drive; also once its dots are worked out,
 * "x/../C:"), or with a component of dots and spaces only other than "." and
 * ".." (which Windows would trim) is refused. On
 * Windows so is a path with a component that Windows takes for a device (CON,
 * PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, COM and LPT with a superscript 1,
 * 2 or 3, CONIN$, CONOUT$; in any case, with any extension, with spaces before
 * it or dots and spaces after: "nul.txt", "sub/Aux .dat") or that ends in a dot
 * or a space ("f.txt.", "sub /x"), which Windows trims into another name; on
 * POSIX these are ordinary names. A refused path opens, lists and makes
 * nothing, with VESKFS_ERR_PERMISSION_DENIED (veskFSStat, the open modes and
 * veskFSCreateEnum alike), and translates to nothing.
 * A symbolic link (or junction) inside the root is followed only where it stays
 * inside: a path that a link leads out of the root (a link to a file or a
 * directory outside, a link to such a link, a link in the middle of the path,
 * a dangling link whose target would be made outside) is refused, for opening
 * in every mode, stubs, veskFSStat, listing, existence tests, translation and
 * the directories a writing mode makes. On Linux a link with an absolute
 * target is refused even when it points inside (the kernel resolves beneath
 * the root's directory, where an absolute target has no meaning); on Windows
 * the final path of the entry reached decides. A refused path fails with
 * VESKFS_ERR_PERMISSION_DENIED, tests of its existence find nothing and
 * veskFSVeskToSyspath gives 0. Opening a file keeps the rule in the open
 * itself (Linux: the open is made beneath the root's directory; Windows: the
 * opened handle's final path decides), so a link another process puts in
 * place after the check is not followed out. The limits: stat, existence
 * tests, translation, listings and the directories a writing mode makes check
 * the path just before each use, so a link another process changes in between
 * is not seen there; and a hard link is a file like any
 * other, and one made inside the root to a file outside reads and writes that
 * file. */
#define VESKFS_MOUNT_CONFINED 0x4u
/* Where names differ by case (directories on Linux and most POSIX systems,
 * archives everywhere; a directory on Windows ignores case itself and the flag
 * changes nothing for it): a component that does not exist as written is
 * looked up among its directory's entries by Unicode simple case folding;
 * where two entries fold alike the byte-wise smaller is taken. Only a miss
 * costs a listing. New files keep their spelling, inside the directories
 * found. The fold is the library's own, the same on every OS: each code point
 * maps as the Unicode Character Database's CaseFolding.txt (of Unicode 15.0)
 * maps it with status C or S, one code point to one; nothing else folds. So
 * "SS" does not find U+00DF, and U+0130 and U+0131 find neither 'i' nor 'I'
 * (nor each other). */
#define VESKFS_MOUNT_CASE_INSENSITIVE 0x8u
/* No component of a path under this root that is a symbolic link (or a
 * junction, or another reparse point on Windows) is followed, wherever it
 * leads: such a path is refused as a confined root refuses one (permission
 * denied; nothing found; no translation), and listings still name the link.
 * With or without VESKFS_MOUNT_CONFINED. Hard links, which cannot be told from
 * files, are opened. */
#define VESKFS_MOUNT_NO_LINKS 0x20u
/* As VESKFS_MOUNT_APPEND, with the root put in front of the name's roots
 * instead of after them: it is searched first, so a mod that arrives later
 * overrides what the roots before it hold, and it takes the writes when it is
 * not read-only. With VESKFS_MOUNT_APPEND it is a conflicting flag
 * (VESKFS_ERR_BAD_ARGUMENT). */
#define VESKFS_MOUNT_PREPEND 0x40u

/* As veskFSMountPath, with flags and an answer: 1 when the mount was made; 0
 * for a NULL or empty argument, a name without ':', an unknown flag, a path that
 * is neither an existing directory nor an archive, or a name already mounted
 * without VESKFS_MOUNT_APPEND or VESKFS_MOUNT_PREPEND. The path is taken as
 * written: a ':' at its end
 * is a part of the name (veskFSMountPath and veskfsOpenDir leave one out). A
 * file that is an archive, known by its bytes whatever its name (zip, 7z, ISO
 * 9660, PAK, WAD, GRP, HOG, MVL, SLB, VDF: docs/reference.md), mounts its tree
 * as a read-only root: stubs, veskFSStat and veskFSCreateEnum read it as a
 * directory. Entries whose first component is a drive ("C:", "C:x.txt") are
 * listed nowhere. A zip entry whose recorded size is 2^63 or more, or that is
 * empty with a CRC-32 other than 0, is damaged: it is listed with size 0 and
 * its open fails with VESKFS_ERR_IO.
 * Params   name        the mount name, with a ':', copied; text after the
 *                      ':' is a mount point (see "Mount points" below).
 *          systemPath  an existing system directory or archive, copied.
 *          flags       VESKFS_MOUNT_... bits, or 0.
 * Returns  1: the mount (or, with VESKFS_MOUNT_APPEND, the further root) was
 *          made.
 * Fails    0, the mount table unchanged.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty argument, a name without
 *          ':', an unknown flag, VESKFS_MOUNT_APPEND with
 *          VESKFS_MOUNT_PREPEND, a bad mount point), VESKFS_ERR_EXISTS (name
 *          taken, neither VESKFS_MOUNT_APPEND nor VESKFS_MOUNT_PREPEND),
 *          VESKFS_ERR_NOT_FOUND (nothing at systemPath),
 *          VESKFS_ERR_NOT_A_DIRECTORY (a file of no archive format),
 *          VESKFS_ERR_IO (a damaged archive), VESKFS_ERR_NOT_SUPPORTED (an
 *          archive split over several files), or the system's reason
 *          (VESKFS_ERR_PERMISSION_DENIED for an archive it will not open).
 * Threads  any thread, at any time, as veskFSMountPath. */
VESKFS_API veskfsBool VESKFS_CALL veskFSMount(const char* name, const char* systemPath,
                                              uint32_t flags);
/* Removes the mount of exactly this name, with all its roots. Files and stubs
 * opened through it stay usable.
 * Params   name     the whole mount name ("app:"), never cut at its ':'.
 * Fails    silently: no result.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty name),
 *          VESKFS_ERR_NOT_MOUNTED (no mount of that name).
 * Threads  any thread, at any time, as veskFSMountPath. */
VESKFS_API void VESKFS_CALL veskFSUnmountPath(const char* name);
/* Translates "name:rest" into the mount's system path, '/', rest (for a name
 * with several roots, the first root where rest exists, else the first
 * writable one, else the first). Returns the full length of the result without
 * terminator, 0 when the path selects no mount (or a confined root refuses it).
 * length 0: only the length is returned. dest NULL with length > 0: returns 0.
 * Otherwise copies as strncpy does: zero-filled up to length when shorter, and
 * not terminated when the result is length bytes or longer.
 * Params   veskPath  "name:rest".
 *          dest      receives the system path, or NULL with length 0.
 *          length    the size of dest in bytes.
 * Returns  the result's full length; a result that fits and is terminated
 *          needs length greater than it.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty veskPath, NULL dest with a
 *          length), VESKFS_ERR_NOT_MOUNTED (no mount has the prefix),
 *          VESKFS_ERR_PERMISSION_DENIED (every root is confined and refuses
 *          the path), VESKFS_ERR_NOT_FOUND (the path is beside every root's
 *          mount point).
 * Threads  any thread, at any time; lookups share the table's lock. */
VESKFS_API uint32_t VESKFS_CALL veskFSVeskToSyspath(const char* veskPath, char* dest,
                                                    uint32_t length);
/* As veskfsStat, for a vesk path through the mount table (a path without any
 * ':' is taken inside "app:", as veskFSCreateStub takes it). For a name with
 * several roots, the root that reading would open: a root that cannot be asked
 * (its directory may not be entered) is passed over; when no root has the
 * entry and one could not be asked, 0 with that root's reason. 0 with
 * VESKFS_ERR_NOT_MOUNTED when no mount has the path's prefix.
 * Params   veskPath  "name:rest"; "app:" alone is the mount's directory.
 *          info      receives the entry's size, time, type and flags.
 * Returns  1: *info filled (a missing entry is an answer, with type
 *          VESKFS_TYPE_MISSING).
 * Fails    0, *info untouched.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty veskPath, NULL info),
 *          VESKFS_ERR_NOT_MOUNTED, VESKFS_ERR_PERMISSION_DENIED (a confined
 *          root refuses the path), or the reasons of veskfsStat.
 * Threads  any thread, at any time; lookups share the table's lock. */
VESKFS_API veskfsBool VESKFS_CALL veskFSStat(const char* veskPath, veskfsInfo* info);
/* The mounted names, each followed by a '\n', in byte order, copied with the
 * length protocol of veskFSVeskToSyspath: returns the length of the whole list
 * without terminator (0 when nothing is mounted).
 * Params   dest     receives the list, or NULL with length 0.
 *          length   the size of dest in bytes; 0 asks for the length only.
 * Returns  the list's full length; 0 when nothing is mounted, which sets
 *          nothing.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL dest with a length).
 * Threads  any thread, at any time; lookups share the table's lock. */
VESKFS_API uint32_t VESKFS_CALL veskFSGetMounts(char* dest, uint32_t length);
/* Creates one system directory (not resolved through the mounts). Returns 1 when
 * it was created, 0 otherwise (exists, parent missing, refused, or in a
 * read-only root). "In a read-only root" is decided by identity, not text: the
 * nearest existing entry at or above the path, and each directory above it as
 * the system resolves it (links followed), against the entry each read-only
 * root was when mounted; so "dir//ro/x", "dir/./ro/x", "dir/other/../ro/x", a
 * link to ro, a relative path, and on Windows "ro./", "\\?\" and "\\.\"
 * forms, 8.3 names, another case or drive mapping, are all refused
 * (VESKFS_ERR_READ_ONLY_FILE_SYSTEM). While a read-only root is mounted, a
 * path the system cannot tell about is not made (0, with its reason).
 * Params   systemPath  the new directory's system path.
 * Returns  1: created.
 * Fails    0, nothing made.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty systemPath),
 *          VESKFS_ERR_READ_ONLY_FILE_SYSTEM (in or under a read-only root),
 *          VESKFS_ERR_EXISTS, VESKFS_ERR_NOT_FOUND (parent missing),
 *          VESKFS_ERR_NOT_A_DIRECTORY (below a file), VESKFS_ERR_BAD_NAME, or
 *          the system's reason.
 * Threads  any thread, at any time; it reads the table under the shared
 *          lock. */
VESKFS_API int32_t VESKFS_CALL veskFSCreateDirectory(const char* systemPath);
/* Walks a directory of a mount: "app:levels/" or "app:levels" (the path names
 * the directory itself; a path without any ':' is taken inside "app:"). For a
 * name with several roots, the names of all of them, each once, a name met in
 * more than one root with the kind it has in the first. Full names are vesk
 * paths ("app:levels/1.txt", a '/' after a directory's name). NULL when no root
 * has the directory. Walked and closed like any enumeration handle.
 * Params   veskPath  the directory, "name:dir" or "name:dir/".
 * Returns  an enumeration handle before its first entry, closed with
 *          veskfsCloseEnum; it stays usable after an unmount.
 * Fails    NULL, with nothing opened.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty veskPath),
 *          VESKFS_ERR_NOT_MOUNTED, VESKFS_ERR_NOT_FOUND (no root has it),
 *          VESKFS_ERR_NOT_A_DIRECTORY (a file), VESKFS_ERR_PERMISSION_DENIED
 *          (a confined root refuses it), or the system's reason.
 * Threads  any thread, at any time; lookups share the table's lock. */
VESKFS_API veskfsEnumHandle* VESKFS_CALL veskFSCreateEnum(const char* veskPath);

/* Mount points. The name veskFSMount takes may go on past its ':' with a
 * directory inside the name, "app:textures/hd/" (the final '/' may be left
 * out): the root's top is then app:textures/hd/, and the root holds nothing
 * outside it. The directories on the way ("app:", "app:textures/") exist as
 * long as the mount does: veskFSStat gives a directory (with the time of the
 * root's top, read-only with the root), a listing of app:textures/ shows hd/
 * beside whatever the other roots hold there, veskFSVeskToSyspath and
 * veskFSWhichRoot give the root's top, and opening one as a file fails with
 * VESKFS_ERR_IS_A_DIRECTORY. The mount point is matched as text, exactly
 * (case included; "app:textures/../textures/hd/x" does not reach it); the
 * root's confinement, read-only and case rules hold below it, as at a name's
 * top. A point with an empty component (a leading '/', "a//b"), "." or ".."
 * is a bad argument. The name is made if it is not mounted; a name already
 * mounted takes the root with VESKFS_MOUNT_APPEND or VESKFS_MOUNT_PREPEND, as
 * any root. A path beside every root's point (app:sounds/x with only
 * app:textures/hd/ mounted) is not found, and writing there fails with
 * VESKFS_ERR_READ_ONLY_FILE_SYSTEM: no root may hold it. */

/* Removes one root of a name, keeping its other roots and their order; the
 * last root removed removes the name, as veskFSUnmountPath does. The root is
 * the first, in search order, whose system path is systemPath as veskFSMount
 * was given it (after '\' -> '/', compared exactly), else the first that is
 * the same entry as systemPath now (by identity, links followed: another
 * spelling of it, a link to it). Files, stubs and enumerations opened through
 * the root stay usable.
 * Params   name        the mount name ("app:"), copied; with a mount point
 *                      ("app:textures/hd/") only roots mounted there count.
 *          systemPath  the root's system path, copied.
 * Returns  1: the root was removed.
 * Fails    0, the mount table unchanged.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty argument, a name without
 *          ':', a bad mount point), VESKFS_ERR_NOT_MOUNTED (no such name, or
 *          no root of it matches).
 * Threads  any thread, at any time, as veskFSMountPath; the system is asked
 *          about paths outside the lock. */
VESKFS_API veskfsBool VESKFS_CALL veskFSUnmountRoot(const char* name, const char* systemPath);
/* The roots of a name in search order, one line each:
 * MOUNTPOINT '\t' FLAGS '\t' SYSTEMPATH '\n', where MOUNTPOINT is the name
 * and the root's mount point ("app:", "app:textures/hd/"), FLAGS the words
 * vesk takes for them, comma-separated, in this order: ro, confined, nocase,
 * nolinks ("" for none; an archive is ro), and SYSTEMPATH the path as
 * mounted, '\' written '/'. Copied with the length protocol of
 * veskFSVeskToSyspath: returns the length of the whole text without
 * terminator.
 * Params   name     the mount name, exactly ("app:").
 *          dest     receives the text, or NULL with length 0.
 *          length   the size of dest in bytes; 0 asks for the length only.
 * Returns  the text's full length.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty name, NULL dest with a
 *          length), VESKFS_ERR_NOT_MOUNTED (no such name).
 * Threads  any thread, at any time; lookups share the table's lock. */
VESKFS_API uint32_t VESKFS_CALL veskFSGetMountRoots(const char* name, char* dest, uint32_t length);
/* The system path (as mounted) of the root that reading veskPath would use:
 * the first root, in search order, that has the entry (a directory on the
 * way to a mount point is had by the root mounted there). A path without any
 * ':' is taken inside "app:", as veskFSCreateStub takes it. Copied with the
 * length protocol of veskFSVeskToSyspath.
 * Params   veskPath  "name:rest"; "app:" alone is the name's top.
 *          dest      receives the path, or NULL with length 0.
 *          length    the size of dest in bytes; 0 asks for the length only.
 * Returns  the path's full length.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty veskPath, NULL dest with a
 *          length), VESKFS_ERR_NOT_MOUNTED, VESKFS_ERR_NOT_FOUND (no root
 *          has the entry), VESKFS_ERR_PERMISSION_DENIED (the roots that may
 *          hold it refuse it: confined).
 * Threads  any thread, at any time; lookups share the table's lock. */
VESKFS_API uint32_t VESKFS_CALL veskFSWhichRoot(const char* veskPath, char* dest, uint32_t length);

/* ---- Changing the tree by vesk path ------------------------------------ */

/* Removing, renaming and making directories through the mount table (a path
 * without any ':' is taken inside "app:"; a '/' at the end is left out). For a
 * name with several roots each acts on the root writing uses, the first that
 * is not read-only, and only there: an entry that only a read-only root or an
 * archive has cannot be removed or renamed (VESKFS_ERR_READ_ONLY_FILE_SYSTEM),
 * and after a file is removed from the writable root, a file of the same name
 * in another root is what the path shows again (reading, veskFSStat,
 * listings). Confined, no-links and case-insensitive roots take these paths
 * as an open takes them. Every system path changed is first checked by
 * identity against each read-only root of every mount, as
 * veskFSCreateDirectory checks its path (a link or another mount's directory
 * into a read-only root is refused as read-only). On Windows a file that is
 * open, or that carries the read-only attribute, is not removed
 * (VESKFS_ERR_PERMISSION_DENIED). The changing operations on directory
 * handles (veskfsDeleteFile, ...) still decline. */

/* Removes the file, or the empty directory, at veskPath (a symbolic link
 * itself, not what it leads to).
 * Params   veskPath  "name:rest"; "name:" alone, the mount's directory, is
 *                    refused.
 * Returns  1: removed.
 * Fails    0, nothing removed.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty veskPath, the mount's own
 *          directory), VESKFS_ERR_NOT_MOUNTED, VESKFS_ERR_NOT_FOUND (no root
 *          has it), VESKFS_ERR_READ_ONLY_FILE_SYSTEM (no root may be written,
 *          only a read-only root has it, or it is in a read-only root by
 *          identity), VESKFS_ERR_EXISTS (a directory that is not empty),
 *          VESKFS_ERR_PERMISSION_DENIED (a confined root refuses the path),
 *          VESKFS_ERR_NOT_A_DIRECTORY (below a file), or the system's reason.
 * Threads  any thread, at any time; it holds the table's lock shared. */
VESKFS_API veskfsBool VESKFS_CALL veskFSRemove(const char* veskPath);
/* Renames from to to, replacing a file at to in one step (rename, MoveFileExW
 * with MOVEFILE_REPLACE_EXISTING): a reader sees the old file or the new one,
 * never neither. A directory at to is never replaced, nor is a file by a
 * directory; to's directory must exist. Both paths must lead to one root: two
 * names, even of one directory, are two roots.
 * Params   from      "name:rest", an entry of the writable root.
 *          to        "name:rest", in the same root.
 * Returns  1: renamed.
 * Fails    0, nothing changed.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty path, a mount's own
 *          directory), VESKFS_ERR_NOT_MOUNTED, VESKFS_ERR_NOT_SUPPORTED (from
 *          and to in different roots, or on different volumes below one
 *          root), VESKFS_ERR_NOT_FOUND (no root has from, or to's directory is
 *          missing), VESKFS_ERR_READ_ONLY_FILE_SYSTEM (as veskFSRemove),
 *          VESKFS_ERR_IS_A_DIRECTORY (a directory at to), VESKFS_ERR_EXISTS (a
 *          directory at to, from a directory too), VESKFS_ERR_NOT_A_DIRECTORY
 *          (a directory from onto a file), VESKFS_ERR_PERMISSION_DENIED (a
 *          confined root refuses a path), or the system's reason.
 * Threads  any thread, at any time; it holds the table's lock shared. */
VESKFS_API veskfsBool VESKFS_CALL veskFSRename(const char* from, const char* to);
/* Makes the directory at veskPath and every missing one above it, in the
 * writable root; a directory already there is no failure ("name:" alone
 * included).
 * Params   veskPath  "name:rest".
 * Returns  1: veskPath is a directory of the writable root.
 * Fails    0; directories above it may have been made.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty veskPath),
 *          VESKFS_ERR_NOT_MOUNTED, VESKFS_ERR_READ_ONLY_FILE_SYSTEM (no root
 *          may be written, or in a read-only root by identity),
 *          VESKFS_ERR_EXISTS (a file at veskPath), VESKFS_ERR_NOT_A_DIRECTORY
 *          (a file above it), VESKFS_ERR_PERMISSION_DENIED (a confined root
 *          refuses the path), or the system's reason.
 * Threads  any thread, at any time; it holds the table's lock shared. */
VESKFS_API veskfsBool VESKFS_CALL veskFSMakeDirectory(const char* veskPath);

/* ---- User folders and the version -------------------------------------- */

/* The folder an application writes its user's files in, made (with every
 * missing folder above it) if missing, as a system path with '/' separators
 * ending in '/', copied with the length protocol of veskFSVeskToSyspath. The
 * user's data folder, then org, then app: on Windows %APPDATA% (when it is
 * not set, the roaming application data known folder, asked of shell32
 * loaded for that question only, so that the DLL imports no other DLL), as
 * "C:/Users/me/AppData/Roaming/org/app/"; elsewhere $XDG_DATA_HOME when it is
 * an absolute path, else $HOME/.local/share, else the home directory of the
 * user's account followed by /.local/share. A call with length 0 makes the
 * folder too.
 * Params   org, app  one folder name each: not empty, no '/', '' or ':',
 *                    not "." or ".." or any name of dots and spaces only,
 *                    and on Windows no device name ("NUL") nor a name
 *                    ending in a dot or a space.
 *          dest      receives the folder, or NULL with length 0.
 *          length    the size of dest in bytes.
 * Returns  the folder's full length.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL org or app, a name as above, NULL
 *          dest with a length, which makes nothing), VESKFS_ERR_NOT_FOUND (no
 *          user folder is known), VESKFS_ERR_BAD_NAME (the folder cannot be
 *          converted), or the system's reason for a folder it cannot make
 *          (VESKFS_ERR_NOT_A_DIRECTORY for a file in the way,
 *          VESKFS_ERR_EXISTS for a file where app's folder goes,
 *          VESKFS_ERR_PERMISSION_DENIED).
 * Threads  any thread; the environment must not change meanwhile. */
VESKFS_API uint32_t VESKFS_CALL veskFSGetPrefDir(const char* org, const char* app, char* dest,
                                                 uint32_t length);
/* The folder of the running program's file (not the library's), ending in
 * '/', with the length protocol of veskFSVeskToSyspath.
 * Params   dest     receives the folder, or NULL with length 0.
 *          length   the size of dest in bytes.
 * Returns  the folder's full length.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL dest with a length),
 *          VESKFS_ERR_NOT_SUPPORTED (a system that does not tell), or the
 *          system's reason.
 * Threads  any thread. */
VESKFS_API uint32_t VESKFS_CALL veskFSGetBaseDir(char* dest, uint32_t length);
/* The version of the library that is loaded (which may be newer than the
 * header a host was built with): major << 16 | minor << 8 | patch, 0x000200
 * for 0.2.0.
 * Fails    never; it sets nothing.
 * Threads  any thread, at any time. */
VESKFS_API uint32_t VESKFS_CALL veskfsGetVersion(void);

/* ---- Stream stubs ------------------------------------------------------ */

typedef uint32_t(VESKFS_CALL* StubReadFn)(void* file, void* buffer, uint32_t count);
typedef uint32_t(VESKFS_CALL* StubWriteFn)(void* file, const void* buffer, uint32_t count);
typedef int32_t(VESKFS_CALL* StubTellFn)(void* file);
typedef int32_t(VESKFS_CALL* StubSeekFn)(void* file, int32_t offset, int32_t origin);
typedef int32_t(VESKFS_CALL* StubErrorFn)(void* file);

/* A file opened by vesk path, for components that do their I/O through
 * callbacks: call each callback with the record's file as first argument.
 * Results: read/write the byte count; tell the position (-1 on failure); seek 0
 * on success; error non-zero once a read has met the end of the file, as the C
 * runtime reports it (not necessarily 1). Given a NULL file, read, write, tell
 * and error return 0 and seek returns -1. read, write and seek behave as
 * veskfsRead, veskfsWrite and veskfsSeek do (the same file underneath).
 * The layout is fixed: six pointers, in this order, with no padding.
 * The callbacks are the library's code: delete every stub before unloading the
 * library (unloading removes the mounts but closes no stub).
 * Each callback sets the last error as the function it behaves as does, and
 * VESKFS_ERR_BAD_ARGUMENT for a NULL file. Calls on one stub must not
 * overlap; distinct stubs may be used from different threads. */
typedef struct StreamStub {
  StubReadFn read;
  StubWriteFn write;
  StubTellFn tell;
  StubSeekFn seek;
  StubErrorFn error;
  void* file;
} StreamStub;

/* Opens a file by vesk path in one of the open modes; a path without any ':' is
 * taken inside "app:". NULL when the mount does not exist or the file cannot be
 * opened. Released with veskFSDeleteStub.
 * Params   veskPath  "name:rest"; for a name with several roots, reading
 *                    modes open the first root that has the file, writing
 *                    modes the first root that is not read-only.
 *          mode      one of the open modes.
 * Returns  a stub, deleted with veskFSDeleteStub or veskFSDeleteStubChecked.
 * Fails    NULL, with nothing opened.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty veskPath, a mode that opens
 *          nothing), VESKFS_ERR_NOT_MOUNTED, VESKFS_ERR_IS_A_DIRECTORY ("app:"
 *          alone, or a directory), VESKFS_ERR_READ_ONLY_FILE_SYSTEM (a
 *          writing mode and no root to write to: read-only roots, archives),
 *          VESKFS_ERR_PERMISSION_DENIED (a confined root refuses the path),
 *          VESKFS_ERR_NOT_SUPPORTED (an encrypted archive entry), or the
 *          reasons of veskfsCreateFileIndir.
 * Threads  any thread, at any time; the lookup and the open share the
 *          table's lock. */
VESKFS_API StreamStub* VESKFS_CALL veskFSCreateStub(const char* veskPath, int32_t mode);
/* Closes the stub's file and frees the record; NULL is ignored.
 * Params   stub     a stub, or NULL; dead afterwards.
 * Fails    never; it sets nothing.
 * Threads  any thread, while no other call on stub runs. */
VESKFS_API void VESKFS_CALL veskFSDeleteStub(StreamStub* stub);
/* veskfsTell64, veskfsSeek64 and veskfsSize for a stub's file. The callbacks'
 * positions are 32-bit; these reach past 2 GiB. NULL fails them. */
/* The position of the stub's file.
 * Params   stub     a stub.
 * Returns  the position, 0 or more.
 * Fails    -1.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL stub or file), or as veskfsTell64.
 * Threads  any thread; calls on one stub must not overlap. */
VESKFS_API int64_t VESKFS_CALL veskFSStubTell64(StreamStub* stub);
/* Moves the stub's file as veskfsSeek64 does.
 * Params   stub     a stub.
 *          offset   bytes from origin.
 *          origin   0, 1 or 2.
 * Returns  0.
 * Fails    -1, the position unchanged.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL stub or file, a bad origin), or as
 *          veskfsSeek64.
 * Threads  any thread; calls on one stub must not overlap. */
VESKFS_API int32_t VESKFS_CALL veskFSStubSeek64(StreamStub* stub, int64_t offset, int32_t origin);
/* The length of the stub's file, as veskfsSize gives it.
 * Params   stub     a stub.
 * Returns  the length in bytes.
 * Fails    -1.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL stub or file), or as veskfsSize.
 * Threads  any thread; calls on one stub must not overlap. */
VESKFS_API int64_t VESKFS_CALL veskFSStubSize(StreamStub* stub);
/* As veskfsFlush, for the stub's file; 0 for a NULL stub or a NULL file.
 * Params   stub     a stub.
 * Returns  1: every byte written through the stub reached the system.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL stub or file), or as veskfsFlush.
 * Threads  any thread; calls on one stub must not overlap. */
VESKFS_API veskfsBool VESKFS_CALL veskFSFlushStub(StreamStub* stub);
/* As veskFSDeleteStub, in every case, with the result of veskfsCloseFileChecked;
 * 0 for a NULL stub.
 * Params   stub     a stub, or NULL; dead afterwards whatever the result.
 * Returns  1: every byte written reached the system.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL stub or file), or as
 *          veskfsCloseFileChecked.
 * Threads  any thread, while no other call on stub runs. */
VESKFS_API veskfsBool VESKFS_CALL veskFSDeleteStubChecked(StreamStub* stub);

/* ---- Opening with flags, durable writes --------------------------------- */

/* Open flags (veskfsOpenFile, veskfsOpenFileIndir, veskFSOpenStub), combined
 * with '|'. READ and WRITE say the directions (at least one; both: reads and
 * writes may follow each other in any order). With WRITE only: CREATE makes a
 * missing file and never empties one; EXCLUSIVE (with CREATE) fails with
 * VESKFS_ERR_EXISTS when anything is at the path, decided by the system in the
 * same step as the making, so that of several callers exactly one makes the
 * file; TRUNCATE empties an existing file; APPEND sends every write to the end
 * of the file as in modes 2 and 5; MAKE_DIRS makes the missing directories on
 * the way. A flag without WRITE that needs it, EXCLUSIVE without CREATE, no
 * direction, or a bit no flag has fail with VESKFS_ERR_BAD_ARGUMENT, opening
 * and making nothing. ATOMIC (with WRITE; not with READ, APPEND or EXCLUSIVE,
 * which fail the same way) writes to a new file beside the target, named
 * ".NAME.veskfs-save", and puts it in the target's place in one step when
 * the file is closed (veskfsCloseFileChecked, veskfsCloseFile,
 * veskFSDeleteStubChecked, veskFSDeleteStub): flushed, made durable, then
 * renamed over the target (and the directory synced; on Windows MoveFileExW
 * with MOVEFILE_WRITE_THROUGH). Until then the target is what it was; a failed
 * write, flush, sync or rename, a crash or a kill leave it exactly so. A
 * temporary left by a crash is removed by the next atomic open of the same
 * target; two atomic saves of one target at once are not supported (the
 * later open removes the earlier one's temporary, whose close then fails).
 * On Windows a target that is open (through the library or otherwise) cannot
 * be replaced: the close fails, the target kept as it was.
 * Positions, end of file and buffering are those of the open modes. */
#define VESKFS_OPEN_READ 0x01
#define VESKFS_OPEN_WRITE 0x02
#define VESKFS_OPEN_CREATE 0x04
#define VESKFS_OPEN_EXCLUSIVE 0x08
#define VESKFS_OPEN_TRUNCATE 0x10
#define VESKFS_OPEN_APPEND 0x20
#define VESKFS_OPEN_MAKE_DIRS 0x40
#define VESKFS_OPEN_ATOMIC 0x80

/* Opens a file by full system path, as the open flags ask; the path splits as
 * veskfsCreateFile splits it.
 * Params   path     a full system path.
 *          flags    open flags (see above).
 * Returns  a file handle, closed with veskfsCloseFile or
 *          veskfsCloseFileChecked; it holds the directory it opened.
 * Fails    NULL, with nothing opened or made.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty path, flags as above),
 *          VESKFS_ERR_EXISTS (EXCLUSIVE and something at path),
 *          VESKFS_ERR_NOT_FOUND (a missing file without CREATE), and the
 *          reasons of veskfsCreateFile.
 * Threads  any thread. */
VESKFS_API veskfsFileHandle* VESKFS_CALL veskfsOpenFile(const char* path, uint32_t flags);
/* Opens path, relative to dir, as the open flags ask.
 * Params   dir      a directory handle; the handle does not keep it open.
 *          path     relative to dir.
 *          flags    open flags.
 * Returns  a file handle, closed with veskfsCloseFile or
 *          veskfsCloseFileChecked.
 * Fails    NULL, with nothing opened or made.
 * Reasons  those of veskfsOpenFile, and of veskfsCreateFileIndir.
 * Threads  any thread; calls on one dir must not overlap. */
VESKFS_API veskfsFileHandle* VESKFS_CALL veskfsOpenFileIndir(veskfsDirHandle* dir, const char* path,
                                                             uint32_t flags);
/* Opens a file by vesk path as the open flags ask: reading takes the first
 * root that has the file, writing the first writable root, as
 * veskFSCreateStub does.
 * Params   veskPath  "name:rest".
 *          flags     open flags.
 * Returns  a stub, deleted with veskFSDeleteStub or veskFSDeleteStubChecked.
 * Fails    NULL, with nothing opened or made.
 * Reasons  those of veskfsOpenFile, VESKFS_ERR_NOT_MOUNTED,
 *          VESKFS_ERR_READ_ONLY_FILE_SYSTEM (a writing open where no root may
 *          be written), and those of veskFSCreateStub.
 * Threads  any thread, at any time. */
VESKFS_API StreamStub* VESKFS_CALL veskFSOpenStub(const char* veskPath, uint32_t flags);
/* Hands what is buffered to the system and makes the file durable there
 * (fsync, FlushFileBuffers), its length included. After a failed write it
 * reports the failure as veskfsFlush does: a host recovers by closing the
 * file and opening it again.
 * Params   file     a file handle.
 * Returns  1: every byte written so far is on the device.
 * Fails    0.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle),
 *          VESKFS_ERR_READ_ONLY_FILE_SYSTEM (an archive's entry), the reason
 *          of the failed write, or the system's reason.
 * Threads  any thread, while no other call on file runs. */
VESKFS_API veskfsBool VESKFS_CALL veskfsSync(veskfsFileHandle* file);
/* As veskfsSync, for a stub of the library's own. */
VESKFS_API veskfsBool VESKFS_CALL veskFSSyncStub(StreamStub* stub);
/* Sets the file's length to size: a longer file is cut, a shorter one grows
 * with zeros. What is buffered is written first; the position stays where it
 * was (past the new end too). A write refused since a failed one is taken
 * again afterwards, as after a seek (veskfsFlush and the checked close still
 * report the failure).
 * Params   file     a file handle opened for writing.
 *          size     the new length, 0 or more.
 * Returns  1: the file is size bytes long.
 * Fails    0, the length as it was.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or enumeration handle, a negative
 *          size, a file opened for reading only, a device or a pipe),
 *          VESKFS_ERR_READ_ONLY_FILE_SYSTEM (an archive's entry), or the
 *          system's reason (VESKFS_ERR_NO_SPACE).
 * Threads  any thread, while no other call on file runs. */
VESKFS_API veskfsBool VESKFS_CALL veskfsTruncate(veskfsFileHandle* file, int64_t size);
/* As veskfsTruncate, for a stub of the library's own. */
VESKFS_API veskfsBool VESKFS_CALL veskFSTruncateStub(StreamStub* stub, int64_t size);

/* ---- Archives that are no file of the system ---------------------------- */

/* Archives are mounted from three more places, each read as an archive file
 * is (by its bytes, read-only, its names differing by case unless mounted
 * with VESKFS_MOUNT_CASE_INSENSITIVE), and with the flags of veskFSMount
 * (layering with VESKFS_MOUNT_APPEND, case; confinement and links change
 * nothing for an archive):
 *   - a file of a mount: veskFSMount("dlc:", "app:packs/dlc1.zip", flags).
 *     systemPath is a vesk path when the system finds nothing at it (no such
 *     file or directory) and its text up to its first ':' is a mounted name.
 *     The system is always asked first: a directory or file of the system
 *     whose path starts like a mount name mounts as it always did. The file
 *     is opened as veskFSCreateStub opens it for reading (the mount's layers,
 *     case and confinement) and stays open for the archive's life, needing
 *     nothing of its mount afterwards. A stored zip entry is read in place
 *     through the outer archive (its own CRC-32 is then not checked: the
 *     inner archive's entries have theirs); a deflated one through the
 *     entry's reader, whose checkpoints make a seek back cost at most about
 *     1 MiB of decoding. Further reasons of veskFSMount: VESKFS_ERR_IS_A_
 *     DIRECTORY (the vesk path names a directory of the mount), and those of
 *     veskFSCreateStub for the vesk path;
 *   - memory (veskFSMountMemory) and a host's stub (veskFSMountStub), below.
 * A translation (veskFSVeskToSyspath) of a path in a memory or stub archive
 * starts with the mount's name ("mem:/levels/1.txt"), and one in an archive
 * of a mount with that vesk path: names for messages, never a system path.
 * The host's memory or stub is handed back (release, the stub's rule) once
 * the mount is gone and so is the last file, stub and enumeration that reads
 * it; a file opened through the mount keeps reading after an unmount. The
 * hand-back comes on the thread that let go of the last of them (an unmount,
 * a close, a stub deleted; at the latest when the library is unloaded), with
 * the mount table's lock not held: it may call the library's functions, except
 * on the file or stub being closed. On a failure nothing is handed back: the
 * memory or stub stays the host's, untouched beyond what the call reads. */

/* Mounts the archive in size bytes at data under name. The library reads the
 * bytes where they are, never copies or writes them, and calls release(data,
 * context) once (when release is not NULL) when nothing reads them any more;
 * until then they must stay as they are.
 * Params   name     the mount name, with a ':', copied.
 *          data     the archive's first byte.
 *          size     its length in bytes.
 *          flags    VESKFS_MOUNT_... bits, as veskFSMount takes them.
 *          release  NULL, or called once the memory is no longer read.
 *          context  handed to release.
 * Returns  1: the mount (or, with VESKFS_MOUNT_APPEND, the further root) was
 *          made; release will be called.
 * Fails    0, the mount table unchanged, release never called.
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty name, a name without ':',
 *          NULL data, an unknown flag, a size no memory has),
 *          VESKFS_ERR_EXISTS (name taken, no VESKFS_MOUNT_APPEND),
 *          VESKFS_ERR_NOT_A_DIRECTORY (no archive), VESKFS_ERR_IO (a damaged
 *          archive), VESKFS_ERR_NOT_SUPPORTED (a form not read).
 * Threads  any thread, at any time, as veskFSMount; release may be called on
 *          any thread. */
VESKFS_API veskfsBool VESKFS_CALL
veskFSMountMemory(const char* name, const void* data, uint64_t size, uint32_t flags,
                  void(VESKFS_CALL* release)(void* data, void* context), void* context);
/* Mounts the archive read through source, a stub record: the library calls its
 * seek, tell and read with its file, never writes through it, and measures it
 * once, by a seek to its end (so at most 2 GiB - 1 bytes: the callbacks'
 * positions are 32-bit). Calls come one at a time, from whichever thread
 * reads the archive. On success the library takes the stub over, and gives
 * it back once nothing reads through it:
 *   - a stub from veskFSCreateStub is the library's own: it is deleted as
 *     veskFSDeleteStub deletes it. The host must not delete it after a
 *     successful call;
 *   - a host's own stub is handed back by one call of its write callback as
 *     write(file, NULL, 0): after it the library never calls the stub again
 *     and the host may close and free it. With a NULL write the host is not
 *     told, and the stub must stay usable while anything opened through the
 *     mount lives.
 * A read that gives fewer bytes than asked is read on; one that gives 0
 * before the end fails the read of the archive with VESKFS_ERR_IO.
 * Params   name     the mount name, with a ':', copied.
 *          source   a stub with read, seek and tell set; its record and file
 *                   stay usable until given back.
 *          flags    VESKFS_MOUNT_... bits, as veskFSMount takes them.
 * Returns  1: the mount (or the further root) was made; the stub is taken.
 * Fails    0, the mount table unchanged, the stub the host's (maybe moved).
 * Reasons  VESKFS_ERR_BAD_ARGUMENT (NULL or empty name, a name without ':',
 *          NULL source, read, seek or tell, an unknown flag),
 *          VESKFS_ERR_EXISTS, VESKFS_ERR_IO (the stub cannot be measured or
 *          read, a damaged archive), VESKFS_ERR_NOT_A_DIRECTORY (no
 *          archive), VESKFS_ERR_NOT_SUPPORTED (a form not read).
 * Threads  any thread, at any time, as veskFSMount. */
VESKFS_API veskfsBool VESKFS_CALL veskFSMountStub(const char* name, StreamStub* source,
                                                  uint32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* VESKFS_H */
