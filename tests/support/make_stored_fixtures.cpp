// Writes the sample archive of every flat archive format at build time, so
// that every build (the Windows ones under Wine too) reads the same bytes:
//   OUT/sample.<extension>   the files of SampleMembers, as the format holds them
// Run as: make_stored_fixtures OUT
#include <cstdio>
#include <string>

#include "support/stored_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_stored_fixtures OUT\n");
    return 2;
  }
  for (const veskfs::test::StoredFormat& format : veskfs::test::kStoredFormats) {
    const std::string bytes = format.make(veskfs::test::SampleMembers(format));
    const std::string path = std::string(argv[1]) + "/sample." + format.extension;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
