// Reading the registry (RegOpenKeyEx, RegQueryValueEx, RegCloseKey).
//
// The POSIX backend keeps the registry in one small text file, named by the
// environment variable KX_REGISTRY, else "$HOME/.korvanix/registry.ini". It
// uses the layout of a REGEDIT4 export:
//
//   [HKEY_LOCAL_MACHINE\Software\Classes\Korvanix\Opcoes\1]
//   @="the key's default value"
//   "Name"="a named value"
//
// A section names a key by its full path (the short roots HKLM, HKCU, HKCR
// and HKU are accepted too); key paths and value names are compared without
// regard to case; a value may also be written bare (Name=text). As on
// Windows, HKEY_CLASSES_ROOT is a view: a key is looked up under
// HKEY_CURRENT_USER\Software\Classes first, then under
// HKEY_LOCAL_MACHINE\Software\Classes, and a section written under
// HKEY_CLASSES_ROOT itself belongs to the machine-wide part.
#pragma once
#include <cstdint>

namespace kx::platform {

enum class RegistryRoot : std::uint32_t {
  kClassesRoot = 0,
  kCurrentUser = 1,
  kLocalMachine = 2,
  kUsers = 3,
};

// Reads a string value of `subKey` under `root`; a null or empty `valueName`
// reads the key's default value. On entry *size is the buffer's size in bytes.
// Results (Windows error numbers):
//   kErrSuccess       the value and its NUL are in buffer, *size = their bytes
//   kErrMoreData      the buffer is too small; *size = the bytes needed
//   kErrFileNotFound  the key or the value does not exist
// The key is never left open.
std::uint32_t readRegistryString(RegistryRoot root, const char* subKey, const char* valueName,
                                 char* buffer, std::uint32_t* size);
std::uint32_t realReadRegistryString(RegistryRoot root, const char* subKey, const char* valueName,
                                     char* buffer, std::uint32_t* size);

}  // namespace kx::platform
