// The keyboard on USB: finding it among the HID devices, and writing its
// output reports. Report writes and discovery share one transport lock of
// their own, so that a discovery on one thread never closes or replaces
// the handle another thread is writing to.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "kx/platform/hid.h"

namespace kx::gertecusb {

inline constexpr std::size_t kMinimumReport = 64;

class UsbLink {
 public:
  // Forgets the device and the re-discovery counts (at open).
  void reset();
  // Finds the keyboard; true when it is on USB.
  bool discover();
  // The check before every call: true when the USB path is to be used.
  bool available();
  bool onUsb() const { return onUsb_.load(); }
  bool wasOnUsb() const;
  void setWasOnUsb(bool was);

  // A report of `command` with `length` data bytes; 0 written, -1 not (the
  // USB flag is then clear).
  int send(std::uint8_t command, const std::uint8_t* data, std::size_t length);
  // `count` bytes as the whole report, zero padded.
  int sendRaw(const std::uint8_t* bytes, std::size_t count);
  // Forgets the device and closes its handle (reset, close).
  void closeDevice();

 private:
  bool discoverLocked();
  int writeLocked(const std::uint8_t* report, std::size_t count);

  mutable std::mutex transport_;
  kx::platform::HidDevice device_;
  std::size_t reportLength_ = kMinimumReport;
  std::atomic<bool> onUsb_{false};
  bool wasOnUsb_ = false;
  int failures_ = 0;
  int rediscoveries_ = 0;
};

}  // namespace kx::gertecusb
