// Turns the machine's key strokes into the TEC-65's card reads, operator
// keys and echoed characters. The keyboard sends a card read as '[', the
// tracks, ']' and Enter, and an operator key as '!' and one key.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::gertecusb {

class Echo;

struct Decoded {
  bool cardRead = false;   // a card read ended: announce it
  std::size_t length = 0;  // its characters
};

class KeyDecoder {
 public:
  static constexpr std::size_t kCardSize = 400;
  static constexpr std::size_t kOpKeySize = 404;

  void reset();
  // One key event (virtual-key code, pressed or released).
  Decoded decode(std::uint8_t virtualKey, bool pressed, Echo& echo);
  // Copies the card read with its NUL (kCardSize bytes at most) and empties it.
  void takeCard(char* out);

  bool cardMode = false;
  bool opKeyMode = false;
  bool echoOn = false;
  bool maskedEcho = false;
  char lastOpKey = 0;

 private:
  enum State { kIdle = 0, kCard = 1, kCardEnd = 2, kOpKey = 3 };
  char character(std::uint8_t virtualKey, bool pressed);
  void store(std::array<char, kOpKeySize>& buffer, std::size_t limit, char ch);
  void echoChar(char ch, bool pressed, Echo& echo);

  State state_ = kIdle;
  std::size_t index_ = 0;
  std::array<char, kOpKeySize> card_{};  // kCardSize used
  std::array<char, kOpKeySize> opKey_{};
  bool shift_ = false;
  bool latch_ = false;
};

}  // namespace kx::gertecusb
