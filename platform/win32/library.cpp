#include "kx/platform/library.h"

#include <cstring>
#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/path.h"
#include "kx/platform/win32/win.h"

namespace kx::platform {

LibraryHandle loadLibrary(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) {
    setLastError(kErrModNotFound);
    return nullptr;
  }
  // LoadLibrary wants backslashes; a forward slash can make it miss the file.
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  // A module named by its full path finds the libraries it imports in its own
  // folder first (kxaux32.dll beside the .d32 files), as $ORIGIN does on POSIX.
  const bool full = (native.size() > 2 && native[1] == ':' && native[2] == '\\') ||
                    native.compare(0, 2, "\\\\") == 0;
  return full ? LoadLibraryExA(native.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
              : LoadLibraryA(native.c_str());
}

LibraryHandle loadSystemLibrary(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0' || std::strpbrk(fileName, "\\/:") != nullptr) {
    setLastError(kErrModNotFound);
    return nullptr;
  }
  return LoadLibraryExA(fileName, nullptr,
                        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

LibraryHandle loadedLibrary(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0' || std::strpbrk(fileName, "\\/:") != nullptr) {
    setLastError(kErrModNotFound);
    return nullptr;
  }
  HMODULE module = nullptr;
  // Flags 0: the module's reference count grows, as LoadLibrary's would.
  if (GetModuleHandleExA(0, fileName, &module) == 0) return nullptr;
  return module;
}

bool freeLibrary(LibraryHandle library) {
  if (library == nullptr) {
    setLastError(kErrInvalidHandle);
    return false;
  }
  return FreeLibrary(static_cast<HMODULE>(library)) != 0;
}

void* libraryProc(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) {
    setLastError(kErrInvalidHandle);
    return nullptr;
  }
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace kx::platform

namespace kx::platform {

bool pinModuleOf(const void* address) {
  HMODULE module = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         static_cast<const char*>(address), &module) == 0) {
    setLastError(kErrModNotFound);
    return false;
  }
  return true;
}

LibraryHandle moduleOf(const void* address) {
  HMODULE module = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module) == 0) {
    return nullptr;
  }
  return module;
}

}  // namespace kx::platform
