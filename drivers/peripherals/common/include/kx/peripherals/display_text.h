// What the display drivers share: the position words of the display
// messages and the folding of text to the 7-bit characters a display shows.
#pragma once
#include <cstdint>
#include <string>

#include "kx/driverproc.h"

namespace kx::peripherals {

// A column and row as the display messages carry them: the low and high
// 16-bit words, read unsigned (0 keeps the current value).
struct DisplayPosition {
  std::uint16_t column = 0;
  std::uint16_t row = 0;
};
DisplayPosition displayPosition(DRVPARAM p);

// The byte a display shows for `byte`: itself below 0x7F, else its fold.
char foldDisplayChar(char byte);
// `text` folded byte by byte; null is empty.
std::string foldDisplayText(const char* text);

}  // namespace kx::peripherals
