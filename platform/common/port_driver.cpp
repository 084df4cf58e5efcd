// A test's port driver and service manager when it supplies them, else the
// machine's.
#include "kx/platform/port_driver.h"

#include <array>

#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "port_driver_native.h"

namespace kx::platform {
namespace {

const KxPortDriverSystem* supplied() {
  if (auto provider = overrideOf(&KxPlatformOverrides::portDriverSystem)) return provider();
  return nullptr;
}

}  // namespace

PortDriver PortDriver::open(const char* deviceName) {
  PortDriver driver;
  std::uint32_t error = 0;
  if (const KxPortDriverSystem* system = supplied()) {
    driver.handle_ = system->open(deviceName, &error);
    driver.supplied_ = true;
  } else {
    driver.handle_ = detail::nativeOpenPortDriver(deviceName, &error);
  }
  if (driver.handle_ == nullptr) setLastError(error != 0 ? error : kErrFileNotFound);
  return driver;
}

PortDriver::PortDriver(PortDriver&& other) noexcept
    : handle_(other.handle_), supplied_(other.supplied_) {
  other.handle_ = nullptr;
}

PortDriver& PortDriver::operator=(PortDriver&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    supplied_ = other.supplied_;
    other.handle_ = nullptr;
  }
  return *this;
}

std::uint32_t PortDriver::control(std::uint32_t code, const void* in, std::uint32_t inSize,
                                  void* out, std::uint32_t outSize) {
  if (handle_ == nullptr) return kErrInvalidHandle;
  std::uint32_t returned = 0;
  if (supplied_) {
    const KxPortDriverSystem* system = supplied();
    if (system == nullptr) return kErrInvalidHandle;  // the test's driver is gone
    return system->control(handle_, code, in, inSize, out, outSize, &returned);
  }
  return detail::nativeControlPortDriver(handle_, code, in, inSize, out, outSize, &returned);
}

bool PortDriver::readPort(std::uint16_t port, std::uint8_t* value) {
  const std::array<std::uint8_t, 2> in = {static_cast<std::uint8_t>(port & 0xFF),
                                          static_cast<std::uint8_t>(port >> 8)};
  std::uint8_t out = 0;
  const std::uint32_t error = control(kPortDriverRead, in.data(), in.size(), &out, 1);
  if (error != 0) {
    setLastError(error);
    return false;
  }
  *value = out;
  return true;
}

bool PortDriver::writePort(std::uint16_t port, std::uint8_t value) {
  const std::array<std::uint8_t, 3> in = {static_cast<std::uint8_t>(port & 0xFF),
                                          static_cast<std::uint8_t>(port >> 8), value};
  const std::uint32_t error = control(kPortDriverWrite, in.data(), in.size(), nullptr, 0);
  if (error != 0) setLastError(error);
  return error == 0;
}

void PortDriver::close() {
  if (handle_ == nullptr) return;
  if (!supplied_) {
    detail::nativeClosePortDriver(handle_);
  } else if (const KxPortDriverSystem* system = supplied()) {
    system->close(handle_);
  }
  handle_ = nullptr;
}

std::uint32_t startService(const char* name) {
  if (const KxPortDriverSystem* system = supplied()) return system->startService(name);
  return detail::nativeStartService(name);
}

std::uint32_t stopService(const char* name) {
  if (const KxPortDriverSystem* system = supplied()) return system->stopService(name);
  return detail::nativeStopService(name);
}

std::uint32_t createKernelService(const char* name, const char* binaryPath) {
  if (const KxPortDriverSystem* system = supplied()) {
    return system->createKernelService(name, binaryPath);
  }
  return detail::nativeCreateKernelService(name, binaryPath);
}

std::string driversFolder() {
  if (const KxPortDriverSystem* system = supplied()) {
    std::array<char, 520> buffer{};
    system->driversFolder(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    buffer.back() = '\0';
    return buffer.data();
  }
  return detail::nativeDriversFolder();
}

}  // namespace kx::platform
