// SplitPath and the two ways into a backend.
#include <cstring>

#include "api/handles.h"
#include "core/error.h"
#include "core/open_mode.h"
#include "core/path.h"
#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {

// An existing entry (directory or not) splits after its last '/'; a path that
// names nothing splits after its last ':', which is how a host writes a file
// that does not exist yet: an existing directory, ':', the path inside it.
// One attribute query decides both cases. The ':' of a drive name ("Z:" on
// Windows) is the root's, never the separator: splitting there would take
// "Z:/tmp/new.dat" for "/tmp/new.dat" inside a directory "Z" of the current
// one.
bool SplitPath(const char* path, PathString& directory, PathString& name) {
  PathString text = NormalizedCopy(path);
  if (text.empty()) return Fail(ErrorCode::kBadArgument, false);
  OsString osPath;
  Utf8ToOs(text.c_str(), text.size(), osPath);
  // A path that cannot be converted cannot be asked about; splitting it as one
  // that names nothing could pick a ':' inside an existing name.
  if (osPath.empty()) return Fail(ErrorCode::kBadName, false);
  FileType type;
  const bool exists = platform::Calls().pathType(osPath.c_str(), &type) == ErrorCode::kNone;
  const size_t at = text.rfind(exists ? '/' : ':');
  // No directory to open it in: a missing file written without the ':' that
  // would say where it goes, or a bare name.
  if (at == PathString::npos) return Fail(ErrorCode::kNotFound, false);
  if (!exists && at < platform::DriveNameLength(text.c_str()))
    return Fail(ErrorCode::kNotFound, false);
  PathString namePart = text.substr(at + 1);
  text.resize(at + 1);
  directory.swap(text);
  name.swap(namePart);
  return true;
}

IFile* BackendCreateFile(IFileSystem* backend, const char* path, int32_t mode) {
  if (path == nullptr || path[0] == '\0' || backend == nullptr)
    return Fail<IFile*>(ErrorCode::kBadArgument, nullptr);
  const NormalizedText text(path);
  return backend->CreateFile(text.c_str(), mode);
}

IFile* BackendOpenFile(IFileSystem* backend, const char* path, const OpenMode& mode) {
  if (path == nullptr || path[0] == '\0' || backend == nullptr)
    return Fail<IFile*>(ErrorCode::kBadArgument, nullptr);
  const NormalizedText text(path);
  return backend->OpenFile(text.c_str(), mode);
}

bool OpenModeOfFlags(uint32_t flags, OpenMode* mode) {
  return DecodeOpenFlags(flags, mode);
}

IFileEnum* BackendCreateEnum(IFileSystem& backend, const char* path) {
  const NormalizedText text(path);
  return backend.CreateEnum(text.c_str());
}

}  // namespace veskfs

static_assert(VESKFS_OPEN_READ == veskfs::open_flag::kRead &&
                  VESKFS_OPEN_WRITE == veskfs::open_flag::kWrite &&
                  VESKFS_OPEN_CREATE == veskfs::open_flag::kCreate &&
                  VESKFS_OPEN_EXCLUSIVE == veskfs::open_flag::kExclusive &&
                  VESKFS_OPEN_TRUNCATE == veskfs::open_flag::kTruncate &&
                  VESKFS_OPEN_APPEND == veskfs::open_flag::kAppend &&
                  VESKFS_OPEN_MAKE_DIRS == veskfs::open_flag::kMakeDirs &&
                  VESKFS_OPEN_ATOMIC == veskfs::open_flag::kAtomic,
              "the header's open flags are the bits the library decodes");
