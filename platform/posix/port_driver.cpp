// Linux has no port driver for the keyboard controller and no Windows
// service manager: the device is never there and no service exists.
#include "kx/platform/port_driver.h"
#include "../common/port_driver_native.h"
#include "kx/platform/errors.h"

namespace kx::platform::detail {

void* nativeOpenPortDriver(const char*, std::uint32_t* error) {
  *error = kErrFileNotFound;
  return nullptr;
}

std::uint32_t nativeControlPortDriver(void*, std::uint32_t, const void*, std::uint32_t, void*,
                                      std::uint32_t, std::uint32_t*) {
  return kErrInvalidHandle;
}

void nativeClosePortDriver(void*) {}

std::uint32_t nativeStartService(const char*) { return kErrServiceDoesNotExist; }
std::uint32_t nativeStopService(const char*) { return kErrServiceDoesNotExist; }
std::uint32_t nativeCreateKernelService(const char*, const char*) { return kErrAccessDenied; }
std::string nativeDriversFolder() { return {}; }

}  // namespace kx::platform::detail
