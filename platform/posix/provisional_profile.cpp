// PROVISIONAL: stands in for the platform's profile backend until it lands
// on main; removed then.
#include "kx/platform/profile.h"

namespace kx::platform {
std::uint32_t getPrivateProfileString(const char*, const char*, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const char*) {
  if (buffer == nullptr || size == 0) return 0;
  std::uint32_t n = 0;
  for (; defaultValue != nullptr && defaultValue[n] != '\0' && n + 1 < size; ++n)
    buffer[n] = defaultValue[n];
  buffer[n] = '\0';
  return n;
}
int writePrivateProfileString(const char*, const char*, const char*, const char*) { return 0; }
}  // namespace kx::platform
