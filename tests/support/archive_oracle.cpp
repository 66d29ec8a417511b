/*
 * Lists the content of an archive through PhysicsFS and through the library's own mount, and that
 * of a plain directory through std::filesystem, all in one form, so that the lists can be compared
 * entry by entry. A directory appears with '/' after its path, size 0 and the starting hash; a
 * file with the bytes counted while reading and a hash of them. The two mounted readers walk
 * recursively, stop at the first failure, and then fill *error and return an empty list. Each
 * takes its mount down before returning.
 */
#include "support/archive_oracle.h"

#include <physfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "veskfs.h"

namespace veskfs::test {
namespace {

// Takes the hash so far and returns it continued, so the size of the chunks does not matter: "ab"
// then "c" gives the same as "abc" at once. The first call for a file must start from kFnvStart.
uint64_t Fnv1a(uint64_t hash, const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}
constexpr uint64_t kFnvStart = 14695981039346656037ull;

// The readers meet entries in different orders, so each list is put in byte order of its paths
// before it is returned.
void Sort(std::vector<ArchiveEntry>* entries) {
  std::sort(entries->begin(), entries->end(),
            [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.path < b.path; });
}

// Asking for the code also resets it in PhysicsFS, so this must be called once per failure, right
// after the call that failed.
std::string PhysfsReason() {
  return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

// Walks dir ("" for the top) of what PhysicsFS has mounted.
bool PhysfsWalk(const std::string& dir, std::vector<ArchiveEntry>* entries, std::string* error) {
  char** names = PHYSFS_enumerateFiles(dir.c_str());
  if (names == nullptr) {
    *error = "cannot list '" + dir + "': " + PhysfsReason();
    return false;
  }
  bool ok = true;
  for (char** name = names; ok && *name != nullptr; ++name) {
    // The top is "" and not "/", so that paths come out without a leading '/': "a" at the top,
    // then "a/b" below it.
    const std::string path = dir.empty() ? *name : dir + "/" + *name;
    PHYSFS_Stat stat;
    if (PHYSFS_stat(path.c_str(), &stat) == 0) {
      *error = "cannot stat '" + path + "': " + PhysfsReason();
      ok = false;
    } else if (stat.filetype == PHYSFS_FILETYPE_DIRECTORY) {
      entries->push_back({path + "/", 0, kFnvStart});
      ok = PhysfsWalk(path, entries, error);
    } else {
      PHYSFS_File* file = PHYSFS_openRead(path.c_str());
      ArchiveEntry entry{path, 0, kFnvStart};
      if (file == nullptr) {
        *error = "cannot open '" + path + "': " + PhysfsReason();
        ok = false;
      }
      // After a failed open ok is false, so the loop is never entered with a null file. The entry
      // is still added below, which does no harm because the caller clears the list on failure.
      unsigned char buffer[65536];
      PHYSFS_sint64 got = 0;
      while (ok && (got = PHYSFS_readBytes(file, buffer, sizeof buffer)) > 0) {
        entry.size += got;
        entry.hash = Fnv1a(entry.hash, buffer, static_cast<size_t>(got));
      }
      if (ok && got < 0) {
        *error = "cannot read '" + path + "': " + PhysfsReason();
        ok = false;
      }
      if (file != nullptr) PHYSFS_close(file);
      entries->push_back(entry);
    }
  }
  // Reached on failures too, since the loop ends through ok and not by returning; the list of
  // names would leak otherwise.
  PHYSFS_freeList(names);
  return ok;
}

// Walks dir ("oracle:" and below, ending in '/') of the library's mount.
bool VeskfsWalk(const std::string& dir, std::vector<ArchiveEntry>* entries, std::string* error) {
  const std::string reason = std::string("': ");
  veskfsEnumHandle* listing = veskFSCreateEnum(dir.c_str());
  if (listing == nullptr) {
    *error = "cannot list '" + dir + reason + veskfsErrorText(veskfsLastError());
    return false;
  }
  bool ok = true;
  // Subdirectories are only noted here and walked after this listing is closed, so one enumeration
  // is open at a time however deep the tree is.
  std::vector<std::string> subdirectories;
  while (ok && veskfsMoveNext(listing)) {
    char* name = nullptr;
    if (!veskfsGetName(listing, &name)) {
      *error = "cannot name an entry of '" + dir + "'";
      ok = false;
      break;
    }
    // dir already ends in ':' or '/', so the name is simply appended. The copy is made before the
    // name is given back.
    const std::string path = dir + name;
    veskfsFreeName(name);
    // Drops the 7 characters of the mount name, so "oracle:a/b" is listed as "a/b", as the other
    // readers list it.
    const std::string inArchive = path.substr(std::string("oracle:").size());
    if (veskfsIsDirectory(listing)) {
      entries->push_back({inArchive + "/", 0, kFnvStart});
      subdirectories.push_back(path + "/");
      continue;
    }
    StreamStub* stub = veskFSCreateStub(path.c_str(), 0);
    if (stub == nullptr) {
      *error = "cannot open '" + path + reason + veskfsErrorText(veskfsLastError());
      ok = false;
      break;
    }
    ArchiveEntry entry{inArchive, 0, kFnvStart};
    unsigned char buffer[65536];
    uint32_t got = 0;
    while ((got = stub->read(stub->file, buffer, sizeof buffer)) > 0) {
      entry.size += got;
      entry.hash = Fnv1a(entry.hash, buffer, got);
    }
    // The read count is unsigned and the loop stops at 0, so the loop alone cannot tell an early
    // stop from the end of the file. Comparing with the stream's stated size does.
    if (veskFSStubSize(stub) != entry.size) {
      *error = "'" + path + "' read short: " + veskfsErrorText(veskfsLastError());
      ok = false;
    }
    veskFSDeleteStub(stub);
    entries->push_back(entry);
  }
  veskfsCloseEnum(listing);
  for (const std::string& sub : subdirectories) {
    if (ok) ok = VeskfsWalk(sub, entries, error);
  }
  return ok;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ArchiveEntry& entry) {
  // Goes back to decimal after the hash, because std::hex would otherwise stay set on the caller's
  // stream.
  return out << entry.path << " (" << entry.size << " bytes, hash " << std::hex << entry.hash
             << std::dec << ")";
}

// An empty list may also mean an empty archive. *error is written only on failure, so the caller
// should pass it in empty and look there.
std::vector<ArchiveEntry> PhysfsEntries(const std::string& path, std::string* error) {
  std::vector<ArchiveEntry> entries;
  if (PHYSFS_init(nullptr) == 0) {
    *error = "PhysicsFS does not start: " + PhysfsReason();
    return entries;
  }
  if (PHYSFS_mount(path.c_str(), nullptr, 0) == 0) {
    *error = "PhysicsFS refuses '" + path + "': " + PhysfsReason();
  } else if (!PhysfsWalk("", &entries, error)) {
    entries.clear();
  }
  // Also runs after a refused mount or a failed walk, so the next call can start PhysicsFS again.
  PHYSFS_deinit();
  Sort(&entries);
  return entries;
}

std::vector<ArchiveEntry> VeskfsEntries(const std::string& path, std::string* error) {
  std::vector<ArchiveEntry> entries;
  if (!veskFSMount("oracle:", path.c_str(), 0)) {
    *error = "the library refuses '" + path + "': " + veskfsErrorText(veskfsLastError());
    return entries;
  }
  if (!VeskfsWalk("oracle:", &entries, error)) entries.clear();
  veskFSUnmountPath("oracle:");
  Sort(&entries);
  return entries;
}

// Has no *error: the directory iterator used here reports its failures by throwing.
std::vector<ArchiveEntry> TreeEntries(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<ArchiveEntry> entries;
  const fs::path root(dir);
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string path = fs::relative(item.path(), root).generic_string();
    if (item.is_directory()) {
      entries.push_back({path + "/", 0, kFnvStart});
      continue;
    }
    ArchiveEntry entry{path, 0, kFnvStart};
    std::ifstream in(item.path(), std::ios::binary);
    char buffer[65536];
    // The last, partial read sets the stream's fail state but still delivers bytes, hence the
    // gcount test. A file of 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      const auto got = static_cast<size_t>(in.gcount());
      entry.size += static_cast<int64_t>(got);
      entry.hash = Fnv1a(entry.hash, reinterpret_cast<const unsigned char*>(buffer), got);
    }
    entries.push_back(entry);
  }
  Sort(&entries);
  return entries;
}

}  // namespace veskfs::test
