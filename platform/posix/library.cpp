#include "kx/platform/library.h"

#include <dlfcn.h>

#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/path.h"

namespace kx::platform {

LibraryHandle loadLibrary(const char* path) {
  std::string native;
  if (path == nullptr || !nativePath(path, &native)) {
    setLastError(kErrModNotFound);
    return nullptr;
  }
  // A bare name is searched the way the dynamic loader does; anything with a
  // folder is taken as the file it names.
  void* handle = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) setLastError(kErrModNotFound);
  return handle;
}

void freeLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

void* libraryProc(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) {
    setLastError(kErrInvalidHandle);
    return nullptr;
  }
  void* proc = dlsym(library, name);
  if (proc == nullptr) setLastError(kErrProcNotFound);
  return proc;
}

bool pinModuleOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
    setLastError(kErrModNotFound);
    return false;
  }
  // A reference that is never dropped, on an object that refuses unloading.
  void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  if (handle == nullptr) {
    setLastError(kErrModNotFound);
    return false;
  }
  return true;
}

}  // namespace kx::platform
