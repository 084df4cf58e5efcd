// The byte path to the Keytec display: each byte goes to the keyboard
// controller's data port once its input buffer is free, and the display
// reads the bytes in pairs (a prefix, then a command or a character).
#pragma once
#include <cstdint>

namespace kx::panel44 {

inline constexpr std::uint8_t kCommandPrefix = 0xA0;
inline constexpr std::uint8_t kCharacterPrefix = 0xA5;

class KeytecLink {
 public:
  // Whether this process may use the controller's ports; probed on first use.
  bool allowed();
  // The platform's refusal code, once probed and refused.
  std::uint32_t refusal() const { return refusal_; }

  // Sends one pair. False when the controller refused a byte: a refused
  // prefix takes its partner with it (the display would read the partner
  // alone); a refused partner leaves the display waiting for it, and the
  // next pair first sends it again so the display never pairs a prefix
  // with the wrong byte.
  bool sendPair(std::uint8_t prefix, std::uint8_t value);

 private:
  bool sendByte(std::uint8_t byte);

  bool probed_ = false;
  std::uint32_t refusal_ = 0;
  bool partnerOwed_ = false;
  std::uint8_t owedPartner_ = 0;
};

}  // namespace kx::panel44
