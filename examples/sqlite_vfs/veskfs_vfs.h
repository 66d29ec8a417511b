/* An SQLite VFS over veskfs: databases named by vesk path ("save:game.db"),
 * opened, synced, truncated and deleted through the library, so that a game's
 * saves live wherever its mounts say. */
#ifndef VESKFS_EXAMPLE_SQLITE_VFS_H
#define VESKFS_EXAMPLE_SQLITE_VFS_H

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the VFS under the name "veskfs" (as the default VFS when
 * makeDefault is non-zero). Time, randomness, sleeping and the loading of
 * extensions are left to SQLite's own default VFS. Locking is a no-op: one
 * process, one connection per database (the usual case for a game's saves).
 * Every file has a name: keep temporary tables in memory
 * (PRAGMA temp_store=MEMORY). No WAL (it needs shared memory).
 * Returns an SQLite result code. */
int veskfs_vfs_register(int makeDefault);

#ifdef __cplusplus
}
#endif

#endif
