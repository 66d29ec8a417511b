// What every archive's index must be, whatever the bytes it was read from:
// each entry found by its own name, each directory's range holding exactly
// its children, every entry in exactly one directory.
#ifndef VESKFS_FUZZ_INDEX_TREE_H
#define VESKFS_FUZZ_INDEX_TREE_H

#include <cstddef>
#include <string>

#include "fs/archive_index.h"
#include "fuzz_tree.h"

namespace veskfs::fuzz {

// Checks index as said above and hands each file's name to onFile.
template <typename OnFile>
void CheckIndexTree(const ArchiveIndex& index, OnFile onFile) {
  size_t listed = 0;
  for (size_t i = 0; i < index.size(); ++i) {
    const ArchiveEntry& entry = index[i];
    const std::string name(index.Name(entry));
    FUZZ_CHECK(index.Find(name) == &entry);
    if (!entry.IsDirectory()) {
      onFile(name);
      continue;
    }
    const auto range = index.Children(name, "");
    for (size_t k = range.first; k < range.second; ++k)
      FUZZ_CHECK(index.Name(index[k]).substr(0, name.size() + 1) == name + "/");
    listed += range.second - range.first;
  }
  const auto top = index.Children("", "");
  listed += top.second - top.first;
  FUZZ_CHECK(listed == index.size());
}

}  // namespace veskfs::fuzz

#endif  // VESKFS_FUZZ_INDEX_TREE_H
