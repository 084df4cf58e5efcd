// The device end of a serial port, whatever carries the bytes (an in-process
// fake port or a pseudo-terminal), so one device script serves both.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

class SerialLink {
 public:
  using WireHandler = std::function<void(std::uint8_t byte)>;

  virtual ~SerialLink() = default;

  // The port as the library names it: "COMn", and its zero-based index.
  virtual unsigned comNumber() const = 0;
  std::string portName() const { return "COM" + std::to_string(comNumber()); }
  std::int32_t portIndex() const { return static_cast<std::int32_t>(comNumber()) - 1; }

  // Called with each byte the library put on the wire, as it reaches the device.
  virtual void onWire(WireHandler handler) = 0;
  // The device sends these bytes, starting `delayMs` from now (inside a wire
  // handler: from the moment that byte arrived).
  virtual void send(const Bytes& bytes, std::uint32_t delayMs = 0) = 0;
  // The device sends the pattern over and over, until stopSending().
  virtual void sendEndless(const Bytes& pattern) = 0;
  // Forgets everything the device still had to send.
  virtual void stopSending() = 0;

  // The device's modem lines (kModemCts, kModemDsr, ... of kx/platform/serial.h),
  // where the link carries them: a pseudo-terminal has none, so a device
  // script asks before it plans a line fault.
  virtual bool hasModemLines() const { return false; }
  virtual void setModemStatus(std::uint32_t /*bits*/) {}

  // Every byte that reached the device, in order.
  virtual const Bytes& wire() const = 0;
  virtual void clearWire() = 0;
};

}  // namespace kx::testing
