// vesk: try the veskfs library from a shell. It uses only the public header,
// as a host program would.
//
// A path whose text up to its first ':' is a name given with --mount is a vesk
// path and goes through the mount table (files through stream stubs); any other
// path is a system path, opened through a directory handle on its parent and
// its name there.
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The arguments as UTF-8, the library's encoding: the C runtime hands wmain
// the command line in UTF-16; main would get it in the ANSI code page.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, argv[k], -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, argv[k], -1, &text[0], bytes, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    args.push_back(text);
  }
  return args;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  return vesk::RunTool(Utf8Arguments(argc, argv));
}

#else

int main(int argc, char** argv) {
  return vesk::RunTool(std::vector<std::string>(argv + 1, argv + argc));
}

#endif
