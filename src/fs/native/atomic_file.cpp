/*
 * Names the temporary and carries out the commit, which runs at most once, from Close or else from
 * the destructor.
 */
#include "fs/native/atomic_file.h"

#include <iterator>

#include "core/error.h"
#include "os/os.h"

namespace veskfs {

OsString TemporaryName(const platform::PathUnit* full, size_t length) {
  // Stops just after the last '/', or at 0 without one: "saves/a.dat" gives name 6 and the result
  // "saves/.a.dat.veskfs-save".
  size_t name = length;
  while (name > 0 && full[name - 1] != '/') --name;
  OsString temporary(full, name);
  temporary.push_back('.');
  temporary.append(full + name, length - name);
  constexpr char kSuffix[] = ".veskfs-save";
  // The - 1 leaves out the literal's terminating NUL.
  temporary.append(std::begin(kSuffix), std::end(kSuffix) - 1);
  return temporary;
}

AtomicFile::~AtomicFile() {
  if (closed_) return;
  const ErrorOnEntry entry;
  Close();
  entry.Restore();
}

void AtomicFile::Discard() {
  const ErrorOnEntry entry;
  platform::Calls().removeFile(temporaryPath_.c_str());
  entry.Restore();
}

bool AtomicFile::Close() {
  if (closed_) return false;
  // Set before any step can fail, so the destructor does not try a failed commit again.
  closed_ = true;
  // The data is durable before the name points at it: a crash between the two
  // leaves the old target.
  const bool written = !failed_ && file_->Sync();
  // Runs even when the sync failed or was skipped, so the handle is given up before the temporary
  // is removed or moved.
  const bool closedFile = file_->Close();
  if (!written || !closedFile) {
    Discard();
    return false;
  }
  const ErrorCode replaced = platform::Calls().replaceFile(temporaryPath_.c_str(), target_.c_str());
  if (replaced != ErrorCode::kNone) {
    Discard();
    return Fail(replaced, false);
  }
  return true;
}

}  // namespace veskfs
