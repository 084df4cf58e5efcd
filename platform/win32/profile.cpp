#include "kx/platform/profile.h"

#include "ini_engine.h"
#include "kx/platform/errors.h"
#include "kx/platform/win32/win.h"

namespace kx::platform {
namespace {

bool namesNoFile(const char* fileName) { return fileName == nullptr || *fileName == '\0'; }

}  // namespace

// Windows' own private-profile functions (the POSIX backend reproduces them),
// with the few answers the platform fixes for both backends checked first.
std::uint32_t getPrivateProfileString(const char* section, const char* key,
                                      const char* defaultValue, char* buffer, std::uint32_t size,
                                      const char* fileName) {
  // Without a name Windows would read win.ini; here it is a file that does
  // not exist, and the text rules give what Windows gives for one.
  if (namesNoFile(fileName)) {
    return ini::Document().read(section, key, defaultValue, buffer, size);
  }
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}

int writePrivateProfileString(const char* section, const char* key, const char* value,
                              const char* fileName) {
  // Never win.ini, nor a file in the Windows folder.
  if (namesNoFile(fileName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (section == nullptr && key == nullptr && value == nullptr) {
    // The flush: Windows' own answer to it is not the same on every version.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName);
    return 1;
  }
  if (section == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // Windows refuses a read-only file; asking here as well keeps that true
  // where the process can override file modes (wine run by root).
  if (win32::isReadOnlyFile(fileName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return WritePrivateProfileStringA(section, key, value, fileName) != 0 ? 1 : 0;
}

}  // namespace kx::platform
