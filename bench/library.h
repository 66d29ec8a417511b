// The library as the rows call it: a table of the exports they use, filled
// from the build the benchmark is linked with, or from another build loaded at
// run time. Two builds loaded side by side run the same rows against each
// other in one process (bench/compare): natively each is loaded with dlmopen
// into a namespace of its own, so that their globals (mount tables, caches,
// per-thread records) and the C runtime under them do not collide; on Windows
// each is a DLL of its own name, loaded with LoadLibrary.
#ifndef VESKFS_BENCH_LIBRARY_H
#define VESKFS_BENCH_LIBRARY_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <veskfs.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paired.h"

namespace bench {

// Every export a row calls.
// clang-format off
#define VESKFS_BENCH_EXPORTS(X)                                                                  \
  X(veskfsOpenDir) X(veskfsCloseDir) X(veskfsCreateFileIndir) X(veskfsCloseFile) X(veskfsRead)   \
  X(veskfsWrite) X(veskfsSeek) X(veskfsIsFileExist) X(veskfsCreateEnum) X(veskfsCreateEnumIndir) \
  X(veskfsMoveNext) X(veskfsGetName) X(veskfsGetFullName) X(veskfsFreeName) X(veskfsIsDirectory) \
  X(veskfsCloseEnum) X(veskFSMount) X(veskFSMountPath) X(veskFSUnmountPath) X(veskFSCreateStub)  \
  X(veskFSDeleteStub) X(veskFSVeskToSyspath)
// clang-format on

// The members are named after the exports: lib.veskfsOpenDir(path).
struct Library {
#define VESKFS_BENCH_POINTER(name) decltype(&::name) name = nullptr;
  VESKFS_BENCH_EXPORTS(VESKFS_BENCH_POINTER)
#undef VESKFS_BENCH_POINTER
};

// The build this program is linked with.
inline Library LinkedLibrary() {
  Library lib;
#define VESKFS_BENCH_LINKED(name) lib.name = &::name;
  VESKFS_BENCH_EXPORTS(VESKFS_BENCH_LINKED)
#undef VESKFS_BENCH_LINKED
  return lib;
}

// Loads the build at path, never unloaded, and fills lib from it; on failure
// says why in *error.
inline bool LoadBuild(const std::string& path, Library& lib, std::string* error) {
#ifdef _WIN32
  HMODULE module = ::LoadLibraryA(path.c_str());
  if (module == nullptr) {
    *error = path + ": LoadLibrary failed, error " + std::to_string(::GetLastError());
    return false;
  }
  // Through void (*)(void), the type a function pointer may be cast from to
  // any other without a warning.
  const auto find = [module](const char* name) {
    return reinterpret_cast<void (*)()>(::GetProcAddress(module, name));
  };
#else
  void* module = ::dlmopen(LM_ID_NEWLM, path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    *error = ::dlerror();
    return false;
  }
  const auto find = [module](const char* name) { return ::dlsym(module, name); };
#endif
#define VESKFS_BENCH_FIND(name)                                 \
  lib.name = reinterpret_cast<decltype(lib.name)>(find(#name)); \
  if (lib.name == nullptr) {                                    \
    *error = path + ": no export " #name;                       \
    return false;                                               \
  }
  VESKFS_BENCH_EXPORTS(VESKFS_BENCH_FIND)
#undef VESKFS_BENCH_FIND
  return true;
}

// The library's way of a row, made for one build.
using LibraryWay = std::function<MakeFn(const Library&)>;

// A comparison's bound on new/old: within noise of each other.
constexpr double kWithinNoise = 1.02;

// The builds a run measures: the linked one beside a row's baselines, or, with
// --library and --against, the two named builds against each other (the
// baselines left out).
class Builds {
 public:
  bool Comparing() const { return older_ != nullptr; }

  // Loads the two builds of options.library and options.against when both
  // are given; false (with *error) when one is given alone or fails to load.
  bool Load(const Options& options, std::string* error) {
    if (options.library.empty() && options.against.empty()) return true;
    if (options.library.empty() || options.against.empty()) {
      *error = "--library and --against go together";
      return false;
    }
    newer_ = std::make_unique<Library>();
    older_ = std::make_unique<Library>();
    if (!LoadBuild(options.library, *newer_, error) || !LoadBuild(options.against, *older_, error))
      return false;
    // Two loads that came back as one module (one file under two names, or a
    // namespace shared) would compare a build with itself: a mount made in
    // one must not be seen by the other.
    char path[512];
    newer_->veskFSMountPath("bench-probe:", ".");
    const bool seen = newer_->veskFSVeskToSyspath("bench-probe:x", path, sizeof path) != 0;
    const bool shared = older_->veskFSVeskToSyspath("bench-probe:x", path, sizeof path) != 0;
    newer_->veskFSUnmountPath("bench-probe:");
    if (!seen || shared)
      *error = options.library + " and " + options.against +
               (seen ? ": one mount table for both" : ": a mount of \".\" failed");
    return seen && !shared;
  }

  std::vector<Way> Ways(const LibraryWay& way, std::vector<Way> baselines) const {
    if (Comparing()) return {{"new", way(*newer_)}, {"old", way(*older_), kWithinNoise}};
    baselines.insert(baselines.begin(), Way{"veskfs", way(linked_)});
    return baselines;
  }

 private:
  Library linked_ = LinkedLibrary();
  std::unique_ptr<Library> newer_, older_;
};

}  // namespace bench

#endif  // VESKFS_BENCH_LIBRARY_H
