// A test's HID bus and desktop when it supplies them, else the machine's.
#include "kx/platform/hid.h"

#include "hid_native.h"
#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "kx/platform/window_broadcast.h"

namespace kx::platform {
namespace {

const KxHidBus* suppliedBus() {
  if (auto provider = overrideOf(&KxPlatformOverrides::hidBus)) return provider();
  return nullptr;
}

const KxWindowBroadcast* suppliedDesktop() {
  if (auto provider = overrideOf(&KxPlatformOverrides::windowBroadcast)) return provider();
  return nullptr;
}

void collect(void* context, const char* path, std::uint16_t vendorId, std::uint16_t productId,
             std::uint16_t outputReportLength) {
  static_cast<std::vector<HidDeviceInfo>*>(context)->push_back(
      HidDeviceInfo{path, vendorId, productId, outputReportLength});
}

}  // namespace

bool enumerateHidDevices(std::vector<HidDeviceInfo>& out) {
  out.clear();
  const KxHidBus* bus = suppliedBus();
  const std::uint32_t error =
      bus != nullptr ? bus->enumerate(&out, collect) : detail::nativeEnumerateHid(out);
  if (error != 0) {
    out.clear();
    setLastError(error);
    return false;
  }
  return true;
}

HidDevice HidDevice::open(const std::string& path) {
  HidDevice device;
  std::uint32_t error = 0;
  if (const KxHidBus* bus = suppliedBus()) {
    device.handle_ = bus->open(path.c_str(), &error);
    device.supplied_ = true;
  } else {
    device.handle_ = detail::nativeOpenHid(path.c_str(), &error);
  }
  if (device.handle_ == nullptr) setLastError(error != 0 ? error : kErrFileNotFound);
  return device;
}

HidDevice& HidDevice::operator=(HidDevice&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    supplied_ = other.supplied_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool HidDevice::write(const std::uint8_t* report, std::uint32_t length) {
  if (handle_ == nullptr) {
    setLastError(kErrInvalidHandle);
    return false;
  }
  const KxHidBus* bus = supplied_ ? suppliedBus() : nullptr;
  if (supplied_ && bus == nullptr) {
    setLastError(kErrInvalidHandle);  // the test's bus is gone
    return false;
  }
  const std::uint32_t error = bus != nullptr ? bus->write(handle_, report, length)
                                             : detail::nativeWriteHid(handle_, report, length);
  if (error != 0) setLastError(error);
  return error == 0;
}

void HidDevice::close() {
  if (handle_ == nullptr) return;
  if (supplied_) {
    if (const KxHidBus* bus = suppliedBus()) bus->close(handle_);
  } else {
    detail::nativeCloseHid(handle_);
  }
  handle_ = nullptr;
}

std::uint32_t registerWindowMessage(const char* name) {
  if (name == nullptr) return 0;
  const KxWindowBroadcast* desktop = suppliedDesktop();
  return desktop != nullptr ? desktop->registerMessage(name)
                            : detail::nativeRegisterWindowMessage(name);
}

void broadcastMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                      std::uint32_t timeoutMs) {
  if (const KxWindowBroadcast* desktop = suppliedDesktop()) {
    desktop->broadcast(message, wParam, lParam, timeoutMs);
  } else {
    detail::nativeBroadcastMessage(message, wParam, lParam, timeoutMs);
  }
}

}  // namespace kx::platform
