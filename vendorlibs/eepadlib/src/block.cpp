// SESolicitaSenhaProprietaria's block: 40 hexadecimal digits holding 20
// scrambled bytes.
#include <cstdint>
#include <string>

#include "eepad.h"
#include "kx/eepadlib/scramble.h"

namespace kx::eepad {
namespace {

constexpr std::size_t kBlockBytes = 20;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string upperHex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace

void Eepad::requestPinFromBlock(const char* block, const char* displayText) {
  // The text is read up to its end and no further: a digit that is missing
  // or not hexadecimal counts as 0.
  std::uint8_t bytes[kBlockBytes] = {};
  bool ended = block == nullptr;
  for (std::size_t i = 0; i < 2 * kBlockBytes; ++i) {
    int value = 0;
    if (!ended) {
      if (block[i] == '\0') {
        ended = true;
      } else {
        value = hexValue(block[i]);
        if (value < 0) value = 0;
      }
    }
    bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] | (value << (i % 2 == 0 ? 4 : 0)));
  }
  unscrambleBlock(bytes, kBlockBytes);
  // Bytes 5 to 12 are the card text, 13 to 20 the key field after "50".
  const std::string card = upperHex(bytes + 4, 8);
  const std::string key = "50" + upperHex(bytes + 12, 8);
  requestPin(card.c_str(), displayText, key.c_str());
}

}  // namespace kx::eepad
