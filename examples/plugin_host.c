/* A host that loads veskfs at run time, as plugin hosts do: nothing is linked
 * against the library, and every function is looked up by name.
 *
 *   plugin_host [LIBRARY [DATA_DIR]]
 *
 * LIBRARY defaults to veskfs.dll on Windows and libveskfs.so.0 elsewhere,
 * found where the system's loader looks (give a path with a '/', as
 * build/src/libveskfs.so.0, to load one that is not installed); DATA_DIR
 * defaults to examples/data. */
#include <veskfs.h> /* only for the types; no function of it is linked */

#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
typedef HMODULE Library;
#define DEFAULT_LIBRARY "veskfs.dll"
static Library OpenLibrary(const char* path) {
  return LoadLibraryA(path);
}
/* Why the last OpenLibrary failed, in the loader's words. */
static const char* LoadError(void) {
  static char text[256];
  const DWORD code = GetLastError();
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0,
                     text, sizeof text, NULL) == 0)
    snprintf(text, sizeof text, "error %lu", (unsigned long)code);
  text[strcspn(text, "\r\n")] = '\0';
  return text;
}
static void* FindFunction(Library library, const char* name) {
  return (void*)GetProcAddress(library, name);
}
static void CloseLibrary(Library library) {
  FreeLibrary(library);
}
#else
#include <dlfcn.h>
typedef void* Library;
#define DEFAULT_LIBRARY "libveskfs.so.0"
static Library OpenLibrary(const char* path) {
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
/* Why the last OpenLibrary failed, in the loader's words. */
static const char* LoadError(void) {
  const char* text = dlerror();
  return text != NULL ? text : "unknown error";
}
static void* FindFunction(Library library, const char* name) {
  return dlsym(library, name);
}
static void CloseLibrary(Library library) {
  dlclose(library);
}
#endif

/* The functions this host uses, with the library's calling convention. */
typedef void(VESKFS_CALL* MountPathFn)(const char* name, const char* systemPath);
typedef void(VESKFS_CALL* UnmountPathFn)(const char* name);
typedef StreamStub*(VESKFS_CALL* CreateStubFn)(const char* veskPath, int32_t mode);
typedef void(VESKFS_CALL* DeleteStubFn)(StreamStub* stub);
typedef veskfsDirHandle*(VESKFS_CALL* OpenDirFn)(const char* path);
typedef void(VESKFS_CALL* CloseDirFn)(veskfsDirHandle* dir);
typedef veskfsBool(VESKFS_CALL* IsFileExistFn)(veskfsDirHandle* dir, const char* path,
                                               veskfsBool* exists);

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : DEFAULT_LIBRARY;
  const char* data = argc > 2 ? argv[2] : "examples/data";
  const char* names[] = {"veskFSMountPath",  "veskFSUnmountPath", "veskFSCreateStub",
                         "veskFSDeleteStub", "veskfsOpenDir",     "veskfsCloseDir",
                         "veskfsIsFileExist"};
  void* found[sizeof names / sizeof names[0]];
  Library library;
  size_t i;
  int status = 0;

  if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    printf(
        "usage: plugin_host [LIBRARY [DATA_DIR]]\n"
        "Loads LIBRARY (default %s) at run time, looks for\n"
        "config/settings.ini in DATA_DIR (default examples/data), mounts app:\n"
        "on it and prints the first line of app:readme.txt.\n",
        DEFAULT_LIBRARY);
    return 0;
  }
  if (argc > 3) {
    fprintf(stderr, "usage: plugin_host [LIBRARY [DATA_DIR]]\n");
    return 2;
  }
  library = OpenLibrary(path);
  if (library == NULL) {
    fprintf(stderr, "plugin_host: cannot load '%s': %s\n", path, LoadError());
    return 1;
  }
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    found[i] = FindFunction(library, names[i]);
    if (found[i] == NULL) {
      fprintf(stderr, "plugin_host: '%s' does not export %s\n", path, names[i]);
      CloseLibrary(library);
      return 1;
    }
  }
  {
    MountPathFn mountPath = (MountPathFn)found[0];
    UnmountPathFn unmountPath = (UnmountPathFn)found[1];
    CreateStubFn createStub = (CreateStubFn)found[2];
    DeleteStubFn deleteStub = (DeleteStubFn)found[3];
    OpenDirFn openDir = (OpenDirFn)found[4];
    CloseDirFn closeDir = (CloseDirFn)found[5];
    IsFileExistFn isFileExist = (IsFileExistFn)found[6];
    veskfsDirHandle* dir;
    StreamStub* stub;
    char line[128];
    uint32_t got;

    /* A directory handle answers what exists in its directory. */
    dir = openDir(data);
    if (dir != NULL) {
      veskfsBool exists = 0;
      if (isFileExist(dir, "config/settings.ini", &exists))
        printf("config/settings.ini %s\n", exists ? "exists" : "is missing");
      closeDir(dir);
    } else {
      fprintf(stderr, "plugin_host: '%s' is not a directory\n", data);
      status = 1;
    }

    mountPath("app:", data);
    stub = createStub("app:readme.txt", 0);
    if (stub != NULL) {
      got = stub->read(stub->file, line, sizeof line - 1);
      line[got] = '\0';
      if (strchr(line, '\n') != NULL) *strchr(line, '\n') = '\0';
      printf("first line of app:readme.txt: %s\n", line);
      /* The callbacks are the library's code: delete every stub before the
       * library goes. */
      deleteStub(stub);
    } else {
      fprintf(stderr, "plugin_host: cannot open 'app:readme.txt'\n");
      status = 1;
    }
    unmountPath("app:");
  }
  CloseLibrary(library); /* unloading also removes any mount left */
  return status;
}
