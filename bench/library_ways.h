// The library's side of the workloads that both benchmark hosts run (the
// native one and the Windows one): the calls a host makes, through the public
// header only, into the build lib holds. Each returns how many of its
// operations did what they should.
#ifndef VESKFS_BENCH_LIBRARY_WAYS_H
#define VESKFS_BENCH_LIBRARY_WAYS_H

#include <cstdint>
#include <string>
#include <vector>

#include "library.h"
#include "paired.h"

namespace bench {

// W1: a directory handle on dir for the runs; each batch opens each name
// inside it, reads bytes into buffer and closes it.
inline LibraryWay FilesReadInDir(const std::string& dir, const std::vector<std::string>& names,
                                 void* buffer, uint32_t bytes) {
  return [&dir, &names, buffer, bytes](const Library& lib) -> MakeFn {
    return [&lib, &dir, &names, buffer, bytes] {
      veskfsDirHandle* handle = lib.veskfsOpenDir(dir.c_str());
      return MakeRunner(
          [&lib, handle, &names, buffer, bytes] {
            uint64_t ok = 0;
            for (const std::string& name : names) {
              veskfsFileHandle* file = lib.veskfsCreateFileIndir(handle, name.c_str(), 0);
              if (file == nullptr) continue;
              ok += lib.veskfsRead(file, buffer, bytes) == bytes;
              lib.veskfsCloseFile(file);
            }
            return ok;
          },
          [&lib, handle] { lib.veskfsCloseDir(handle); });
    };
  };
}

// W6 and W8: each vesk path opened as a stream stub, bytes read, deleted.
inline uint64_t ReadStubs(const Library& lib, const std::vector<std::string>& veskPaths,
                          void* buffer, uint32_t bytes) {
  uint64_t ok = 0;
  for (const std::string& path : veskPaths) {
    StreamStub* stub = lib.veskFSCreateStub(path.c_str(), 0);
    if (stub == nullptr) continue;
    ok += stub->read(stub->file, buffer, bytes) == bytes;
    lib.veskFSDeleteStub(stub);
  }
  return ok;
}

// W6: mountPath mounted as "app:" for the runs; each batch reads veskPaths
// (in "app:") as stubs.
inline LibraryWay StubsReadThroughMount(const std::string& mountPath,
                                        const std::vector<std::string>& veskPaths, void* buffer,
                                        uint32_t bytes) {
  return [&mountPath, &veskPaths, buffer, bytes](const Library& lib) -> MakeFn {
    return [&lib, &mountPath, &veskPaths, buffer, bytes] {
      lib.veskFSMountPath("app:", mountPath.c_str());
      return MakeRunner(
          [&lib, &veskPaths, buffer, bytes] { return ReadStubs(lib, veskPaths, buffer, bytes); },
          [&lib] { lib.veskFSUnmountPath("app:"); });
    };
  };
}

// W5: a walk of path taking each entry's name (given back at once) and kind.
// Returns the entries named and adds the directories to *directories.
inline uint64_t WalkNamesAndKinds(const Library& lib, const char* path, uint64_t* directories) {
  uint64_t entries = 0;
  veskfsEnumHandle* e = lib.veskfsCreateEnum(path);
  while (lib.veskfsMoveNext(e)) {
    char* name = nullptr;
    if (lib.veskfsGetName(e, &name)) ++entries;
    Keep(name);
    lib.veskfsFreeName(name);
    *directories += lib.veskfsIsDirectory(e);
  }
  lib.veskfsCloseEnum(e);
  return entries;
}

}  // namespace bench

#endif  // VESKFS_BENCH_LIBRARY_WAYS_H
