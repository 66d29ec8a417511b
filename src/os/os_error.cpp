/*
 * Hands the last error the platform layer reports to SetError.
 */
#include "core/error.h"
#include "os/os.h"

namespace veskfs {

void SetErrorFromSystem() noexcept {
  SetError(platform::calls().lastError());
}

}  // namespace veskfs
