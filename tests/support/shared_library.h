// The library as a host loads it: at run time (LoadLibraryW on Windows, dlopen
// elsewhere), each function found by its plain exported name. Programs that use
// this link no copy of the library, so only its exports can be reached.
#ifndef VESKFS_TESTS_SUPPORT_SHARED_LIBRARY_H
#define VESKFS_TESTS_SUPPORT_SHARED_LIBRARY_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <string>

namespace veskfs::test {

class SharedLibrary {
 public:
  // path is UTF-8; on Windows a bare name ("veskfs.dll") is looked for where
  // the system looks for a host's DLLs, beside the program first.
  explicit SharedLibrary(const std::string& path) {
#ifdef _WIN32
    handle_ = ::LoadLibraryW(std::filesystem::u8path(path).wstring().c_str());
#else
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  }
  ~SharedLibrary() {
    Unload();
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // True when the library was loaded and is given back now.
  bool Unload() {
    if (handle_ == nullptr) return false;
#ifdef _WIN32
    const bool unloaded = ::FreeLibrary(handle_) != 0;
#else
    const bool unloaded = ::dlclose(handle_) == 0;
#endif
    handle_ = nullptr;
    return unloaded;
  }

  bool loaded() const {
    return handle_ != nullptr;
  }

  // The address exported under name; null when there is none.
  void* Address(const char* name) const {
    if (handle_ == nullptr) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(::GetProcAddress(handle_, name));
#else
    return ::dlsym(handle_, name);
#endif
  }

 private:
#ifdef _WIN32
  HMODULE handle_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
};

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_SHARED_LIBRARY_H
