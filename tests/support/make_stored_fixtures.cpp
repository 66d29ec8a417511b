// Writes the sample archive of every flat archive format at build time, so
// that every build (the Windows ones under Wine too) reads the same bytes:
//   OUT/sample.<extension>   the files of SampleMembers, as the format holds them
// Run as: make_stored_fixtures OUT [small]; with "small", each file is cut to
// 200 bytes (the fuzz targets' seeds, which must fit their inputs' bound).
#include <algorithm>
#include <cstdio>
#include <string>

#include "support/stored_writer.h"

int main(int argc, char** argv) {
  const bool small = argc == 3 && std::string(argv[2]) == "small";
  if (argc != 2 && !small) {
    std::fprintf(stderr, "usage: make_stored_fixtures OUT [small]\n");
    return 2;
  }
  for (const veskfs::test::StoredFormat& format : veskfs::test::kStoredFormats) {
    veskfs::test::StoredMembers members = veskfs::test::SampleMembers(format);
    if (small) {
      for (veskfs::test::StoredMember& member : members)
        member.data.resize(std::min<size_t>(member.data.size(), 200));
    }
    const std::string bytes = format.make(members);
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
