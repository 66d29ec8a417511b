// The exported error functions: this thread's last error and its sentence.
#include "core/error.h"
#include "veskfs.h"

using namespace veskfs;

// These exports call only what throws nothing, so no guard stands around them.
static_assert(noexcept(LastError()) && noexcept(ClearError()) && noexcept(ErrorText(0)),
              "the error functions throw nothing");

extern "C" {

VESKFS_API int32_t VESKFS_CALL veskfsLastError(void) {
  return static_cast<int32_t>(LastError());
}

VESKFS_API void VESKFS_CALL veskfsClearError(void) {
  ClearError();
}

VESKFS_API const char* VESKFS_CALL veskfsErrorText(int32_t code) {
  return ErrorText(code);
}

}  // extern "C"
