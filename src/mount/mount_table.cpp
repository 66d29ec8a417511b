#include "mount/mount_table.h"

#include <cstdlib>

#include "backend/native_file_system.h"

namespace veskfs {
namespace {

MountTable* gTable = nullptr;

void TearDownMountTable() {
  delete gTable;  // each entry releases its backend
  gTable = nullptr;
}

}  // namespace

MountTable& GetMountTable() {
  if (gTable == nullptr) {
    gTable = new MountTable;
    std::atexit(TearDownMountTable);
  }
  return *gTable;
}

PathString GetMountPrefix(const PathString& path) {
  const size_t colon = path.find(':');
  return colon == PathString::npos ? PathString() : path.substr(0, colon + 1);
}

bool AddMount(MountTable& table, const PathString& name, const PathString& systemPath) {
  if (table.find(name) != table.end()) return false;
  std::unique_ptr<IFileSystem> backend(OpenNativeBackend(systemPath.c_str()));
  if (!backend) return false;
  MountEntry entry{std::move(backend), systemPath};
  table.emplace(name, std::move(entry));
  return true;
}

PathString ResolveVeskPath(const MountTable& table, const PathString& veskPath) {
  const size_t colon = veskPath.find(':');
  if (colon == PathString::npos) return PathString();
  const auto found = table.find(veskPath.substr(0, colon + 1));
  if (found == table.end()) return PathString();
  const PathString& systemPath = found->second.systemPath;
  PathString result;
  result.reserve(systemPath.size() + 1 + veskPath.size() - colon - 1);
  result.append(systemPath).append(1, '/').append(veskPath, colon + 1, PathString::npos);
  return result;
}

}  // namespace veskfs
