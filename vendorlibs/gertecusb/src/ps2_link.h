// The keyboard behind the PC's keyboard controller: bytes written to its
// data port through the port driver, polling the status port a bounded
// number of times so that a missing keyboard never holds a call for long.
// Callers hold the library's lock around each sequence.
#pragma once
#include <cstdint>

#include "kx/platform/port_driver.h"

namespace kx::gertecusb {

inline constexpr std::uint8_t kSelectDisplay = 0xE7;
inline constexpr std::uint8_t kKeyboardMode = 0xE8;

class Ps2Link {
 public:
  // Opens the port driver (starting or installing it when needed); false
  // when there is no way to the ports.
  bool open();
  // Stops the driver's service and closes its device.
  void close();
  // Closes the device only (the unload notification, where the service
  // manager is not to be called).
  void release() { driver_.close(); }
  bool isOpen() const { return driver_.isOpen(); }

  // One byte; the keyboard's reply (0 when there is no way to it). `patient`
  // polls longer, for a raw byte whose reply matters.
  std::uint8_t send(std::uint8_t byte, bool patient = false);

 private:
  std::uint8_t read(std::uint16_t port);
  void write(std::uint16_t port, std::uint8_t value) { driver_.writePort(port, value); }

  kx::platform::PortDriver driver_;
};

}  // namespace kx::gertecusb
