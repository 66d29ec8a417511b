/* A host as the Microsoft tools build it, linked against veskfs.lib with the
 * linker's defaults: no C runtime (none comes with the cross tools), only
 * KERNEL32 to write the level it reads through a stream stub. Run in
 * examples/ with the example data as app:. */
#include <veskfs.h>

__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long count,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

static void Say(const char* text, unsigned long length) {
  unsigned long written = 0;
  WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0); /* standard output */
}

void mainCRTStartup(void) {
  char buffer[256];
  StreamStub* stub = 0;
  uint32_t got = 0;
  if (!veskFSMount("app:", "data", 0)) {
    Say("cannot mount data\n", 18);
    ExitProcess(1);
  }
  stub = veskFSCreateStub("app:levels/1.txt", 0);
  if (stub == 0) {
    Say("cannot open app:levels/1.txt\n", 29);
    ExitProcess(1);
  }
  got = stub->read(stub->file, buffer, sizeof buffer);
  Say(buffer, got);
  ExitProcess(veskFSDeleteStubChecked(stub) ? 0 : 1);
}
