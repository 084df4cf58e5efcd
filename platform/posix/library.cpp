#include "kx/platform/library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/library_entry.h"
#include "kx/platform/path.h"

namespace kx::platform {
namespace {

// A handle of the dynamic loader names one of its loaded objects; anything
// else is refused before the loader would read it, as Windows refuses a
// handle that is not a loaded module.
bool isLoadedObject(LibraryHandle library) {
  for (const link_map* object = _r_debug.r_map; object != nullptr; object = object->l_next) {
    if (object == library) return true;
  }
  return false;
}

// A library whose entry refused the attach (library_entry.h) is unloaded
// again, and the load fails as Windows fails it.
LibraryHandle refusedOrLoaded(void* handle) {
  if (handle == nullptr) {
    setLastError(kErrModNotFound);
    return nullptr;
  }
  const auto* refused = static_cast<const int*>(dlsym(handle, KX_ATTACH_REFUSED_SYMBOL));
  if (refused != nullptr && *refused != 0) {
    dlclose(handle);
    setLastError(kErrDllInitFailed);
    return nullptr;
  }
  return handle;
}

}  // namespace

LibraryHandle loadLibrary(const char* path) {
  if (path == nullptr || *path == '\0') {
    setLastError(kErrModNotFound);
    return nullptr;
  }
  // A bare name is searched the way the dynamic loader does (a library of
  // that name already loaded, then the loader's path); anything with a
  // folder is taken as the file it names.
  std::string native;
  if (std::strpbrk(path, "\\/:") != nullptr) {
    if (!nativePath(path, &native)) {
      setLastError(kErrModNotFound);
      return nullptr;
    }
  } else {
    native = path;
  }
  return refusedOrLoaded(dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL));
}

LibraryHandle loadSystemLibrary(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0' || std::strpbrk(fileName, "\\/:") != nullptr) {
    setLastError(kErrModNotFound);
    return nullptr;
  }
  return refusedOrLoaded(dlopen(fileName, RTLD_NOW | RTLD_LOCAL));
}

LibraryHandle loadedLibrary(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0' || std::strpbrk(fileName, "\\/:") != nullptr) {
    setLastError(kErrModNotFound);
    return nullptr;
  }
  void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) setLastError(kErrModNotFound);
  return handle;
}

bool freeLibrary(LibraryHandle library) {
  if (library == nullptr || !isLoadedObject(library)) {
    setLastError(kErrInvalidHandle);
    return false;
  }
  if (dlclose(library) != 0) {
    setLastError(kErrInvalidHandle);
    return false;
  }
  return true;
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

LibraryHandle moduleOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

}  // namespace kx::platform
