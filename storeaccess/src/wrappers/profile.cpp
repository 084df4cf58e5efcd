#include "kx/platform/profile.h"

#include "kx/storeaccess/wrappers.h"

std::uint32_t ProfGetString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, std::uint32_t size, const char* fileName) {
  return kx::platform::getPrivateProfileString(section, key, defaultValue, buffer, size, fileName);
}

int ProfWriteString(const char* section, const char* key, const char* value, const char* fileName) {
  return kx::platform::writePrivateProfileString(section, key, value, fileName);
}
