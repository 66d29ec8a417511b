/* An SQLite VFS over veskfs; see veskfs_vfs.h. Every file is a stream stub
 * opened by vesk path with open flags; reads and writes seek first, since
 * SQLite asks for bytes at offsets.
 *
 * A stub whose write failed (a full disk) reports the failure at every later
 * flush, sync and checked close, so that lost data never looks durable. SQLite
 * is told of the failed write and rolls the transaction back; the file is then
 * closed and opened again at its next use, as the library's documentation
 * says a host recovers, and the connection goes on once there is space. */
#include "veskfs_vfs.h"

#include <veskfs.h>

#include <string.h>

typedef struct VeskFile {
  sqlite3_file base; /* first: SQLite sees a VeskFile as an sqlite3_file */
  StreamStub* stub;  /* NULL after a reopen that failed */
  char* name;        /* the vesk path, for a reopen */
  int deleteOnClose; /* remove the file at close */
  int failed;        /* a write failed: reopen before the next use */
} VeskFile;

/* An SQLite result for the library's last error, given what was tried. */
static int ResultOf(int tried) {
  switch (veskfsLastError()) {
    case VESKFS_ERR_NO_SPACE:
      return SQLITE_FULL;
    case VESKFS_ERR_PERMISSION_DENIED:
    case VESKFS_ERR_READ_ONLY_FILE_SYSTEM:
      return tried == SQLITE_IOERR_WRITE ? SQLITE_READONLY : tried;
    default:
      return tried;
  }
}

/* The file ready for use: opened again (as it is, made and emptied never)
 * after a failed write. */
static int Ready(VeskFile* file) {
  if (!file->failed && file->stub != NULL) return 1;
  veskFSDeleteStub(file->stub); /* the loss was reported when the write failed */
  file->stub = veskFSOpenStub(file->name, VESKFS_OPEN_READ | VESKFS_OPEN_WRITE);
  file->failed = 0;
  return file->stub != NULL;
}

static int SeekTo(VeskFile* file, sqlite3_int64 offset) {
  return Ready(file) && veskFSStubSeek64(file->stub, offset, 0) == 0;
}

static int VeskClose(sqlite3_file* base) {
  VeskFile* file = (VeskFile*)base;
  int rc = SQLITE_OK;
  if (file->stub != NULL && file->failed) {
    veskFSDeleteStub(file->stub);
  } else if (file->stub != NULL && !veskFSDeleteStubChecked(file->stub)) {
    rc = ResultOf(SQLITE_IOERR_CLOSE);
  }
  if (file->deleteOnClose) veskFSRemove(file->name);
  sqlite3_free(file->name);
  return rc;
}

static int VeskRead(sqlite3_file* base, void* buffer, int amount, sqlite3_int64 offset) {
  VeskFile* file = (VeskFile*)base;
  uint32_t got = 0;
  if (!SeekTo(file, offset)) return ResultOf(SQLITE_IOERR_READ);
  while (got < (uint32_t)amount) {
    uint32_t step = file->stub->read(file->stub->file, (char*)buffer + got, (uint32_t)amount - got);
    if (step == 0) break;
    got += step;
  }
  if (got == (uint32_t)amount) return SQLITE_OK;
  /* At the end of the file: SQLite wants the rest zeroed and to be told. */
  if (veskFSStubTell64(file->stub) != offset + got) return ResultOf(SQLITE_IOERR_READ);
  memset((char*)buffer + got, 0, (size_t)amount - got);
  return SQLITE_IOERR_SHORT_READ;
}

static int VeskWrite(sqlite3_file* base, const void* buffer, int amount, sqlite3_int64 offset) {
  VeskFile* file = (VeskFile*)base;
  uint32_t done = 0;
  if (!SeekTo(file, offset)) return ResultOf(SQLITE_IOERR_WRITE);
  while (done < (uint32_t)amount) {
    uint32_t step =
        file->stub->write(file->stub->file, (const char*)buffer + done, (uint32_t)amount - done);
    if (step == 0) {
      file->failed = 1;
      return ResultOf(SQLITE_IOERR_WRITE);
    }
    done += step;
  }
  return SQLITE_OK;
}

static int VeskTruncate(sqlite3_file* base, sqlite3_int64 size) {
  VeskFile* file = (VeskFile*)base;
  if (!Ready(file)) return ResultOf(SQLITE_IOERR_TRUNCATE);
  return veskFSTruncateStub(file->stub, size) ? SQLITE_OK : ResultOf(SQLITE_IOERR_TRUNCATE);
}

static int VeskSync(sqlite3_file* base, int flags) {
  VeskFile* file = (VeskFile*)base;
  (void)flags;
  if (!Ready(file)) return ResultOf(SQLITE_IOERR_FSYNC);
  return veskFSSyncStub(file->stub) ? SQLITE_OK : ResultOf(SQLITE_IOERR_FSYNC);
}

static int VeskFileSize(sqlite3_file* base, sqlite3_int64* size) {
  VeskFile* file = (VeskFile*)base;
  int64_t bytes = Ready(file) ? veskFSStubSize(file->stub) : -1;
  if (bytes < 0) return ResultOf(SQLITE_IOERR_FSTAT);
  *size = bytes;
  return SQLITE_OK;
}

/* One process, one connection per database: nothing to lock against. */
static int VeskLock(sqlite3_file* base, int level) {
  (void)base;
  (void)level;
  return SQLITE_OK;
}

static int VeskCheckReservedLock(sqlite3_file* base, int* reserved) {
  (void)base;
  *reserved = 0;
  return SQLITE_OK;
}

static int VeskFileControl(sqlite3_file* base, int op, void* arg) {
  (void)base;
  (void)op;
  (void)arg;
  return SQLITE_NOTFOUND;
}

static int VeskSectorSize(sqlite3_file* base) {
  (void)base;
  return 4096;
}

static int VeskDeviceCharacteristics(sqlite3_file* base) {
  (void)base;
  return 0;
}

static const sqlite3_io_methods kMethods = {
    1,
    VeskClose,
    VeskRead,
    VeskWrite,
    VeskTruncate,
    VeskSync,
    VeskFileSize,
    VeskLock,
    VeskLock,
    VeskCheckReservedLock,
    VeskFileControl,
    VeskSectorSize,
    VeskDeviceCharacteristics,
    /* version 1: no shared memory (no WAL), no memory mapping */
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
};

/* A journal is always made new: one left by a crash has been rolled back and
 * deleted before SQLite makes the next. */
static int VeskOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* base, int flags,
                    int* outFlags) {
  VeskFile* file = (VeskFile*)base;
  uint32_t open = VESKFS_OPEN_READ;
  (void)vfs;
  memset(file, 0, sizeof *file);
  if (name == NULL) return SQLITE_IOERR; /* temporary files need a name here */
  if (flags & SQLITE_OPEN_READWRITE) open |= VESKFS_OPEN_WRITE;
  if (flags & SQLITE_OPEN_CREATE) open |= VESKFS_OPEN_CREATE | VESKFS_OPEN_MAKE_DIRS;
  if ((flags & SQLITE_OPEN_CREATE) &&
      (flags & (SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL)))
    open |= VESKFS_OPEN_EXCLUSIVE;
  file->name = sqlite3_mprintf("%s", name);
  if (file->name == NULL) return SQLITE_NOMEM;
  file->stub = veskFSOpenStub(name, open);
  if (file->stub == NULL) {
    sqlite3_free(file->name);
    return SQLITE_CANTOPEN;
  }
  file->deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
  if (outFlags != NULL) *outFlags = flags;
  file->base.pMethods = &kMethods;
  return SQLITE_OK;
}

static int VeskDelete(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
  (void)vfs;
  (void)syncDirectory; /* the library does not sync a directory for a removal */
  if (veskFSRemove(name)) return SQLITE_OK;
  return veskfsLastError() == VESKFS_ERR_NOT_FOUND ? SQLITE_IOERR_DELETE_NOENT
                                                   : SQLITE_IOERR_DELETE;
}

static int VeskAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  veskfsInfo info;
  (void)vfs;
  *result = 0;
  if (!veskFSStat(name, &info)) return SQLITE_OK; /* a path that names nothing */
  if (flags == SQLITE_ACCESS_READWRITE) {
    *result = info.type != VESKFS_TYPE_MISSING && (info.flags & VESKFS_INFO_READ_ONLY) == 0;
  } else {
    *result = info.type != VESKFS_TYPE_MISSING;
  }
  return SQLITE_OK;
}

/* Vesk paths are already full: "name:rest". */
static int VeskFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  (void)vfs;
  if ((int)strlen(name) >= size) return SQLITE_CANTOPEN;
  strcpy(out, name);
  return SQLITE_OK;
}

static sqlite3_vfs* Fallback(void) {
  static sqlite3_vfs* fallback;
  if (fallback == NULL) fallback = sqlite3_vfs_find(NULL);
  return fallback;
}

static void* VeskDlOpen(sqlite3_vfs* vfs, const char* path) {
  (void)vfs;
  return Fallback()->xDlOpen(Fallback(), path);
}
static void VeskDlError(sqlite3_vfs* vfs, int size, char* out) {
  (void)vfs;
  Fallback()->xDlError(Fallback(), size, out);
}
static void (*VeskDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  (void)vfs;
  return Fallback()->xDlSym(Fallback(), handle, symbol);
}
static void VeskDlClose(sqlite3_vfs* vfs, void* handle) {
  (void)vfs;
  Fallback()->xDlClose(Fallback(), handle);
}
static int VeskRandomness(sqlite3_vfs* vfs, int size, char* out) {
  (void)vfs;
  return Fallback()->xRandomness(Fallback(), size, out);
}
static int VeskSleep(sqlite3_vfs* vfs, int microseconds) {
  (void)vfs;
  return Fallback()->xSleep(Fallback(), microseconds);
}
static int VeskCurrentTime(sqlite3_vfs* vfs, double* now) {
  (void)vfs;
  return Fallback()->xCurrentTime(Fallback(), now);
}
static int VeskGetLastError(sqlite3_vfs* vfs, int size, char* out) {
  (void)vfs;
  if (size > 0) {
    strncpy(out, veskfsErrorText(veskfsLastError()), (size_t)size - 1);
    out[size - 1] = '\0';
  }
  return veskfsLastError();
}

int veskfs_vfs_register(int makeDefault) {
  static sqlite3_vfs vfs = {
      1,
      sizeof(VeskFile),
      512,
      NULL,
      "veskfs",
      NULL,
      VeskOpen,
      VeskDelete,
      VeskAccess,
      VeskFullPathname,
      VeskDlOpen,
      VeskDlError,
      VeskDlSym,
      VeskDlClose,
      VeskRandomness,
      VeskSleep,
      VeskCurrentTime,
      VeskGetLastError,
      /* version 1: the later members are not read */
      NULL,
      NULL,
      NULL,
      NULL,
  };
  if (Fallback() == NULL) return SQLITE_ERROR;
  return sqlite3_vfs_register(&vfs, makeDefault);
}
