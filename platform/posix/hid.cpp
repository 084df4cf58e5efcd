// Linux has no HID stack this system drives its keyboards through, and no
// desktop of top-level windows: no device is found and a broadcast reaches
// nobody. Registered names still get ids, one per name, as Windows gives
// them.
#include <map>
#include <mutex>
#include <string>

#include "../common/hid_native.h"
#include "kx/platform/errors.h"

namespace kx::platform::detail {

std::uint32_t nativeEnumerateHid(std::vector<HidDeviceInfo>& out) {
  out.clear();
  return 0;
}

void* nativeOpenHid(const char*, std::uint32_t* error) {
  *error = kErrFileNotFound;
  return nullptr;
}

std::uint32_t nativeWriteHid(void*, const std::uint8_t*, std::uint32_t) {
  return kErrInvalidHandle;
}

void nativeCloseHid(void*) {}

std::uint32_t nativeRegisterWindowMessage(const char* name) {
  static std::mutex guard;
  static std::map<std::string, std::uint32_t> ids;
  const std::lock_guard<std::mutex> lock(guard);
  auto [it, added] = ids.emplace(name, 0);
  if (added) it->second = 0xC000u + static_cast<std::uint32_t>(ids.size() - 1);
  return it->second;
}

void nativeBroadcastMessage(std::uint32_t, std::uintptr_t, std::intptr_t, std::uint32_t) {}

}  // namespace kx::platform::detail
