#include "kx/platform/profile.h"

#include "win.h"

namespace kx::platform {

// Windows' own private-profile functions: the POSIX engine reproduces them.
std::uint32_t getPrivateProfileString(const char* section, const char* key,
                                      const char* defaultValue, char* buffer, std::uint32_t size,
                                      const char* fileName) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}

int writePrivateProfileString(const char* section, const char* key, const char* value,
                              const char* fileName) {
  return WritePrivateProfileStringA(section, key, value, fileName) != 0 ? 1 : 0;
}

}  // namespace kx::platform
