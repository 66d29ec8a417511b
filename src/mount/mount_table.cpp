#include "mount/mount_table.h"

#include <cstdlib>

#include "backend/error.h"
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
  if (table.find(name) != table.end()) return Fail(ErrorCode::kExists, false);
  std::unique_ptr<IFileSystem> backend(OpenNativeBackend(systemPath.c_str()));
  if (!backend) return false;  // OpenNativeBackend said why
  MountEntry entry{std::move(backend), systemPath};
  table.emplace(name, std::move(entry));
  return true;
}

const MountEntry* SelectMount(const MountTable& table, std::string_view veskPath,
                              std::string_view* rest) {
  const size_t colon = veskPath.find(':');
  if (colon == std::string_view::npos) return nullptr;
  const auto found = table.find(veskPath.substr(0, colon + 1));
  if (found == table.end()) return nullptr;
  *rest = veskPath.substr(colon + 1);
  return &found->second;
}

const MountEntry* SelectMountOrDefault(const MountTable& table, std::string_view text,
                                       PathString& scratch, std::string_view* rest) {
  static constexpr char kDefaultMount[] = "app:";
  std::string_view path = text;
  if (text.find(':') == std::string_view::npos) {
    scratch.reserve(sizeof kDefaultMount - 1 + text.size());
    scratch.assign(kDefaultMount).append(text);
    path = scratch;
  }
  const MountEntry* entry = SelectMount(table, path, rest);
  if (entry == nullptr) SetError(ErrorCode::kNotMounted);
  return entry;
}

PathString ResolveVeskPath(const MountTable& table, const PathString& veskPath) {
  std::string_view rest;
  const MountEntry* entry = SelectMount(table, veskPath, &rest);
  if (entry == nullptr) return PathString();
  PathString result;
  result.reserve(entry->systemPath.size() + 1 + rest.size());
  result.append(entry->systemPath).append(1, '/').append(rest);
  return result;
}

}  // namespace veskfs
