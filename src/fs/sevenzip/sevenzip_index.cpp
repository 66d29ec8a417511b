#include "fs/sevenzip/sevenzip_index.h"

#include <algorithm>
#include <map>

#include "core/path.h"
#include "fs/archive_lookup.h"

namespace veskfs {
namespace {

constexpr size_t kMaxNameBytes = 0xFFFF;

// The name kept for a stored one, or false when it is refused.
bool MakeName(const std::string& stored, std::string& out) {
  out = stored;
  std::replace(out.begin(), out.end(), '\\', '/');
  if (!out.empty() && out.back() == '/') out.pop_back();
  if (out.empty() || out.size() > kMaxNameBytes || out.find('\0') != std::string::npos)
    return false;
  for (PathComponents parts(out); parts.Next();)
    if (IsRefusedEntryNamePart(parts.part(), parts.first())) return false;
  return true;
}

}  // namespace

SevenZipIndex::SevenZipIndex(const SevenZipArchive& archive) {
  size_t total = 0;
  for (const SevenZipFile& file : archive.files) total += file.name.size();
  // Reserved whole: the lookup below keeps views of the names.
  names_.reserve(total);
  std::map<std::pair<uint32_t, std::string_view>, uint32_t> byLeaf;
  std::string name;
  for (size_t i = 0; i < archive.files.size(); ++i) {
    const SevenZipFile& file = archive.files[i];
    if (file.anti || !MakeName(file.name, name)) continue;
    const auto offset = static_cast<uint32_t>(names_.size());
    names_.append(name);
    const std::string_view full(names_.data() + offset, name.size());
    uint32_t parent = 0;
    size_t start = 0;
    for (;;) {
      const size_t slash = full.find('/', start);
      const bool last = slash == std::string_view::npos;
      const std::string_view leaf =
          full.substr(start, last ? std::string_view::npos : slash - start);
      const auto key = std::make_pair(parent, leaf);
      const auto found = byLeaf.find(key);
      SevenZipEntry entry;
      entry.nameOffset = offset;
      entry.nameLength = static_cast<uint32_t>(last ? full.size() : slash);
      entry.leafOffset = static_cast<uint32_t>(start);
      entry.parent = parent;
      entry.directory = !last || file.directory;
      if (last) entry.file = static_cast<uint32_t>(i);
      uint32_t at;
      if (found == byLeaf.end()) {
        at = static_cast<uint32_t>(entries_.size());
        entries_.push_back(entry);
        byLeaf.emplace(key, at);
      } else {
        at = found->second;
        SevenZipEntry& held = entries_[at];
        // A directory wins over a file; of two files, or a directory named
        // after one only implied, the later.
        if (entry.directory && !held.directory) {
          held = entry;
        } else if (last && entry.directory == held.directory) {
          held.file = entry.file;
        }
      }
      if (last) break;
      parent = at + 1;
      start = slash + 1;
    }
  }
  sorted_.resize(entries_.size());
  for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = static_cast<uint32_t>(i);
  std::sort(sorted_.begin(), sorted_.end(), [this](uint32_t a, uint32_t b) {
    const SevenZipEntry& x = entries_[a];
    const SevenZipEntry& y = entries_[b];
    if (x.parent != y.parent) return x.parent < y.parent;
    return Leaf(x) < Leaf(y);
  });
  for (size_t first = 0; first < sorted_.size();) {
    const uint32_t parent = entries_[sorted_[first]].parent;
    size_t last = first;
    while (last < sorted_.size() && entries_[sorted_[last]].parent == parent) ++last;
    if (parent == 0) {
      topFirst_ = first;
      topLast_ = last;
    } else {
      entries_[parent - 1].childFirst = static_cast<uint32_t>(first);
      entries_[parent - 1].childLast = static_cast<uint32_t>(last);
    }
    first = last;
  }
}

bool SevenZipIndex::ChildRange(uint32_t parent, size_t* first, size_t* last) const {
  if (parent == 0) {
    *first = topFirst_;
    *last = topLast_;
    return true;
  }
  const SevenZipEntry& entry = entries_[parent - 1];
  if (!entry.directory) return false;
  *first = entry.childFirst;
  *last = entry.childLast;
  return true;
}

const SevenZipEntry* SevenZipIndex::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  uint32_t parent = 0;
  const SevenZipEntry* found = nullptr;
  for (PathComponents parts(path); parts.Next();) {
    size_t first = 0, last = 0;
    if (!ChildRange(parent, &first, &last)) return nullptr;
    const auto begin = sorted_.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = sorted_.begin() + static_cast<std::ptrdiff_t>(last);
    const auto at = std::lower_bound(
        begin, end, parts.part(),
        [this](uint32_t i, std::string_view leaf) { return Leaf(entries_[i]) < leaf; });
    if (at == end || Leaf(entries_[*at]) != parts.part()) return nullptr;
    found = &entries_[*at];
    parent = *at + 1;
  }
  return found;
}

std::pair<size_t, size_t> SevenZipIndex::Children(std::string_view dir,
                                                  std::string_view prefix) const {
  uint32_t parent = 0;
  if (!dir.empty()) {
    const SevenZipEntry* entry = Find(dir);
    if (entry == nullptr || !entry->directory) return {0, 0};
    parent = static_cast<uint32_t>(entry - entries_.data()) + 1;
  }
  size_t first = 0, last = 0;
  if (!ChildRange(parent, &first, &last)) return {0, 0};
  const auto begin = sorted_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = sorted_.begin() + static_cast<std::ptrdiff_t>(last);
  const auto from = std::lower_bound(
      begin, end, prefix, [this](uint32_t i, std::string_view p) { return Leaf(entries_[i]) < p; });
  const auto to = std::partition_point(
      from, end, [&](uint32_t i) { return Leaf(entries_[i]).substr(0, prefix.size()) == prefix; });
  return {static_cast<size_t>(from - sorted_.begin()), static_cast<size_t>(to - sorted_.begin())};
}

}  // namespace veskfs
