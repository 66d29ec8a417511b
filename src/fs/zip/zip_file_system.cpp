#include "fs/zip/zip_file_system.h"

#include <cstring>

#include "fs/file_source.h"
#include "fs/zip/zip_entry_reader.h"
#include "fs/zip/zip_enum.h"

namespace veskfs {
namespace {

// The path as the index names it: parts that are empty or "." dropped, ".."
// taking off the part before it, as a directory's path is read by the OS.
// False when ".." would leave the archive. Most paths have none of these and
// are taken as they are, less a trailing '/'.
bool Resolve(std::string_view path, PathString& scratch, std::string_view* resolved) {
  bool plain = true;
  for (size_t start = 0; start <= path.size() && plain;) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if ((part.empty() && slash != path.size()) || part == "." || part == "..") plain = false;
    start = slash + 1;
  }
  if (plain) {
    *resolved = !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    return true;
  }
  scratch.clear();
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (scratch.empty()) return false;
      const size_t cut = scratch.rfind('/');
      scratch.resize(cut == PathString::npos ? 0 : cut);
      continue;
    }
    if (!scratch.empty()) scratch.push_back('/');
    scratch.append(part);
  }
  *resolved = scratch;
  return true;
}

}  // namespace

std::unique_ptr<IFileSystem> OpenZipBackend(std::shared_ptr<const ByteSource> source,
                                            ZipStatus* status) {
  auto index = std::make_shared<ZipIndex>();
  *status = index->Build(*source);
  if (*status != ZipStatus::kOk) return veskfs::Fail(ErrorCodeOf(*status), nullptr);
  return std::make_unique<ZipFileSystem>(std::move(source), std::move(index));
}

std::unique_ptr<IFileSystem> OpenZipBackend(const char* path, ZipStatus* status) {
  std::shared_ptr<const ByteSource> source = OpenFileSource(path);
  if (!source) {
    *status = ZipStatus::kNotFound;
    return nullptr;  // OpenFileSource set the reason
  }
  return OpenZipBackend(std::move(source), status);
}

ZipFileSystem::Target ZipFileSystem::TargetOf(std::string_view path) const {
  Target target;
  PathString scratch;
  std::string_view resolved;
  if (!Resolve(path, scratch, &resolved)) return target;
  if (resolved.empty()) {
    target.top = true;
  } else {
    target.entry = index_->Find(resolved);
  }
  return target;
}

IFile* ZipFileSystem::CreateFile(const char* path, int32_t mode) {
  // Read-only: nothing is made or changed. Modes count by their low three bits.
  if (mode < 0) return veskfs::Fail(ErrorCode::kBadArgument, nullptr);
  if ((mode & 7) != 0) return veskfs::Fail(ErrorCode::kReadOnlyFileSystem, nullptr);
  const Target target = TargetOf(path);
  if (target.entry == nullptr) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  if (target.IsDirectory()) return veskfs::Fail(ErrorCode::kIsADirectory, nullptr);
  ZipStatus status;
  std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::Open(archive_, *target.entry, &status);
  if (!reader) return veskfs::Fail(ErrorCodeOf(status), nullptr);
  return reader.release();
}

// As in a directory of the OS: the path must name a directory, and is then
// read as a directory up to its last '/' and the start of the names wanted
// ("docs" walks the names of the top that start with "docs").
IFileEnum* ZipFileSystem::CreateEnum(const char* path) {
  const std::string_view text(path);
  const Target target = TargetOf(text);
  if (!target.IsDirectory()) {
    return veskfs::Fail(target.entry != nullptr ? ErrorCode::kNotADirectory : ErrorCode::kNotFound,
                        nullptr);
  }
  const size_t slash = text.rfind('/');
  const std::string_view dir =
      slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);
  const std::string_view prefix = slash == std::string_view::npos ? text : text.substr(slash + 1);
  PathString scratch;
  std::string_view resolved;
  if (!Resolve(dir, scratch, &resolved)) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  const std::pair<size_t, size_t> range = index_->Children(resolved, prefix);
  return new ZipEnum(index_, range.first, range.second, PathString(text));
}

bool ZipFileSystem::IsFileExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  const Target target = TargetOf(path);
  *exists = target.entry != nullptr && !target.IsDirectory() ? 1 : 0;
  return true;
}

bool ZipFileSystem::IsDirectoryExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  *exists = TargetOf(path).IsDirectory() ? 1 : 0;
  return true;
}

bool ZipFileSystem::Stat(const char* path, FileInfo* info) {
  if (info == nullptr) return veskfs::Fail(ErrorCode::kBadArgument, false);
  const Target target = TargetOf(path);
  FileInfo result;  // missing unless found
  if (target.top) {
    result.type = FileType::kDirectory;
    result.flags = kInfoReadOnly;
  } else if (target.entry != nullptr) {
    result = ZipEntryInfo(*target.entry);
  }
  *info = result;
  return true;
}

}  // namespace veskfs
