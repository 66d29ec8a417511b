// The library's functions that the differential driver calls, found by name in
// the library loaded at run time and typed as the header declares them.
#ifndef VESKFS_TESTS_DIFFERENTIAL_API_H
#define VESKFS_TESTS_DIFFERENTIAL_API_H

#include <string>

#include "support/shared_library.h"
#include "veskfs.h"

namespace veskfs::differential {

// One macro list feeds both the struct of function pointers and the code that fills it: each name
// goes through X once to declare a member and once to look that name up in the loaded library. The
// pointers are good only while that library stays loaded. A name added here must be declared by
// veskfs.h, which gives its type, and exported by every library the driver is run on, since a
// single failed lookup makes LoadApi fail.
#define VESKFS_DIFFERENTIAL_FUNCTIONS(X) \
  X(veskfsLastError)                     \
  X(veskfsClearError)                    \
  X(veskfsOpenDir)                       \
  X(veskfsCloseDir)                      \
  X(veskfsIsFileExist)                   \
  X(veskfsIsDirectoryExist)              \
  X(veskfsStat)                          \
  X(veskfsCreateFileIndir)               \
  X(veskfsCreateFile)                    \
  X(veskfsCloseFile)                     \
  X(veskfsRead)                          \
  X(veskfsWrite)                         \
  X(veskfsTell)                          \
  X(veskfsSeek)                          \
  X(veskfsTell64)                        \
  X(veskfsSeek64)                        \
  X(veskfsSize)                          \
  X(veskfsError)                         \
  X(veskfsResize)                        \
  X(veskfsFlush)                         \
  X(veskfsCloseFileChecked)              \
  X(veskfsCreateEnumIndir)               \
  X(veskfsCreateEnum)                    \
  X(veskfsMoveNext)                      \
  X(veskfsGetFullName)                   \
  X(veskfsIsDirectory)                   \
  X(veskfsGetInfo)                       \
  X(veskfsCloseEnum)                     \
  X(veskfsFreeName)                      \
  X(veskFSMountPath)                     \
  X(veskFSMount)                         \
  X(veskFSUnmountPath)                   \
  X(veskFSStat)                          \
  X(veskFSGetMounts)                     \
  X(veskFSCreateDirectory)               \
  X(veskFSCreateEnum)                    \
  X(veskFSCreateStub)                    \
  X(veskFSDeleteStub)                    \
  X(veskFSStubTell64)                    \
  X(veskFSStubSeek64)                    \
  X(veskFSStubSize)                      \
  X(veskFSFlushStub)                     \
  X(veskFSDeleteStubChecked)             \
  X(veskFSRemove)                        \
  X(veskFSRename)                        \
  X(veskFSMakeDirectory)

// In a new Api each member is null, so call through one only after LoadApi has returned true; when
// it returns false, the members after the missing name are still null.
struct Api {
// decltype does not evaluate its operand, so naming the function here needs no link against the
// library. The :: picks the declared function rather than the member of the same name.
#define VESKFS_DIFFERENTIAL_MEMBER(function) decltype(&::function) function = nullptr;
  VESKFS_DIFFERENTIAL_FUNCTIONS(VESKFS_DIFFERENTIAL_MEMBER)
#undef VESKFS_DIFFERENTIAL_MEMBER
};

// Fills *api from library; false, with the first name not exported in
// *missing, when one is missing.
inline bool LoadApi(const test::SharedLibrary& library, Api* api, std::string* missing) {
// #function makes the name a string, so the library must export it under exactly that spelling.
// The return belongs to LoadApi itself: the first null address ends it.
#define VESKFS_DIFFERENTIAL_FIND(function)                                             \
  api->function = reinterpret_cast<decltype(&::function)>(library.Address(#function)); \
  if (api->function == nullptr) {                                                      \
    *missing = #function;                                                              \
    return false;                                                                      \
  }
  VESKFS_DIFFERENTIAL_FUNCTIONS(VESKFS_DIFFERENTIAL_FIND)
#undef VESKFS_DIFFERENTIAL_FIND
  return true;
}

}  // namespace veskfs::differential

#endif  // VESKFS_TESTS_DIFFERENTIAL_API_H
