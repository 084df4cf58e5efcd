// HID devices as the system lists them (SetupDi over the HID class, HidD_
// attributes and HidP_ capabilities) and output reports written to them
// (WriteFile).
//
// The POSIX backend finds no device: the keyboards this serves are reached
// through their Windows HID stack only, so a library that looks for one acts
// as on a PC without it. Tests replace the bus through the seam in
// overrides.h (hidBus).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kx::platform {

struct HidDeviceInfo {
  std::string path;  // what openHidDevice takes
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t outputReportLength = 0;  // with the report id byte
};

// The present HID devices; false (lastError set) when the listing fails.
bool enumerateHidDevices(std::vector<HidDeviceInfo>& out);

// One open device (read and write, shared).
class HidDevice {
 public:
  HidDevice() = default;
  // Not open (lastError set) when it cannot be opened.
  static HidDevice open(const std::string& path);
  ~HidDevice() { close(); }
  HidDevice(HidDevice&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  HidDevice& operator=(HidDevice&& other) noexcept;
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  bool isOpen() const { return handle_ != nullptr; }
  // One output report, written whole; false (lastError set) when it was not.
  bool write(const std::uint8_t* report, std::uint32_t length);
  void close();

 private:
  void* handle_ = nullptr;
  bool supplied_ = false;  // a test's device
};

}  // namespace kx::platform
