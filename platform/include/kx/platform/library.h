// Loading shared libraries and modules by path (LoadLibrary/dlopen RTLD_LOCAL).
#pragma once

namespace kx::platform {

using LibraryHandle = void*;

// Null (lastError kErrModNotFound) when it cannot be loaded. The path is a
// Windows path resolved as in path.h.
LibraryHandle loadLibrary(const char* path);
// A library by bare file name from the system's own places only: Windows
// searches the program's folder and the system folders, never the current
// folder nor PATH; POSIX asks the dynamic loader, which never looks in the
// current folder unless its own path names it.
LibraryHandle loadSystemLibrary(const char* fileName);
// A library by bare file name only when the process has it loaded already
// (it is never loaded for the asking); null otherwise. The handle holds it
// loaded like one from loadLibrary.
LibraryHandle loadedLibrary(const char* fileName);
// False when the platform refuses (a null handle, one not loaded).
bool freeLibrary(LibraryHandle library);
void* libraryProc(LibraryHandle library, const char* name);

// Keeps the module that holds `address` loaded until the process ends, whoever
// frees it: for code whose objects outlive the module's own use of them.
bool pinModuleOf(const void* address);

// The module that holds `address` (its instance handle on Windows, as a
// system-wide hook is installed with), or null.
LibraryHandle moduleOf(const void* address);

}  // namespace kx::platform
