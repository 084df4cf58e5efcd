// The machine's own port driver and service manager, behind port_driver.h.
#pragma once
#include <cstdint>
#include <string>

namespace kx::platform::detail {

void* nativeOpenPortDriver(const char* deviceName, std::uint32_t* error);
std::uint32_t nativeControlPortDriver(void* device, std::uint32_t code, const void* in,
                                      std::uint32_t inSize, void* out, std::uint32_t outSize,
                                      std::uint32_t* returned);
void nativeClosePortDriver(void* device);
std::uint32_t nativeStartService(const char* name);
std::uint32_t nativeStopService(const char* name);
std::uint32_t nativeCreateKernelService(const char* name, const char* binaryPath);
std::string nativeDriversFolder();

}  // namespace kx::platform::detail
