/* A host that links veskfs: it mounts "app:" on the example data and reads a
 * level through a stream stub, as a component that does its I/O through
 * callbacks would.
 *
 *   stub_read [DATA_DIR]
 *
 * DATA_DIR defaults to examples/data, for a run from the top of the sources. */
#include <veskfs.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  const char* data = argc > 1 ? argv[1] : "examples/data";
  const char* level = "app:levels/1.txt";
  uint32_t length;
  char* systemPath;
  StreamStub* stub;
  char buffer[256];
  uint32_t got;
  int32_t size = -1;

  /* The host is not told whether a mount was made; a translation through the
   * new name says so. */
  veskFSMountPath("app:", data);
  length = veskFSVeskToSyspath(level, NULL, 0); /* length 0: only the length */
  if (length == 0) {
    fprintf(stderr, "stub_read: cannot mount '%s' as app: (not a directory)\n", data);
    return 1;
  }
  systemPath = malloc(length + 1); /* one byte more, for the terminator */
  if (systemPath == NULL) return 1;
  veskFSVeskToSyspath(level, systemPath, length + 1);
  printf("%s is %s\n", level, systemPath);
  free(systemPath);

  /* A path without a mount name is taken inside app:. Mode 0 reads. */
  stub = veskFSCreateStub("levels/1.txt", 0);
  if (stub == NULL) {
    fprintf(stderr, "stub_read: cannot open '%s'\n", level);
    veskFSUnmountPath("app:");
    return 1;
  }
  /* Every callback takes the stub's file as its first argument. */
  if (stub->seek(stub->file, 0, 2) == 0) size = stub->tell(stub->file);
  stub->seek(stub->file, 0, 0);
  printf("%ld bytes:\n", (long)size);
  while ((got = stub->read(stub->file, buffer, sizeof buffer)) > 0) fwrite(buffer, 1, got, stdout);
  printf("end of file reached: %s\n", stub->error(stub->file) != 0 ? "yes" : "no");

  veskFSDeleteStub(stub); /* closes the file */
  veskFSUnmountPath("app:");
  return 0;
}
