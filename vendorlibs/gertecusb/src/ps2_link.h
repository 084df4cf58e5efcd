// The keyboard behind the PC's keyboard controller: bytes written to its
// data port, polling the status port a bounded number of times so that a
// missing keyboard never holds a call for long. Callers hold the library's
// lock around each sequence.
#pragma once
#include <cstdint>

namespace kx::gertecusb {

inline constexpr std::uint8_t kSelectDisplay = 0xE7;
inline constexpr std::uint8_t kKeyboardMode = 0xE8;

class Ps2Link {
 public:
  // Opens the way to the ports; false where the system refuses them.
  bool open();
  void close() { open_ = false; }
  bool isOpen() const { return open_; }

  // One byte; the keyboard's reply (0 when there is no way to it). `patient`
  // polls longer, for a raw byte whose reply matters.
  std::uint8_t send(std::uint8_t byte, bool patient = false);

 private:
  bool open_ = false;
};

}  // namespace kx::gertecusb
