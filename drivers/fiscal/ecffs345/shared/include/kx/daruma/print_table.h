// The Daruma printers' character set: bytes from 0x7F up are printed as the
// nearest plain character (accents dropped, symbols approximated). Every
// host text goes through it before it reaches one of these printers, so no
// request ever carries a byte the printer reads as a control (0xFF ends many
// requests).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::daruma {

// The byte printed for `byte` (bytes below 0x7F are their own).
std::uint8_t PrintByte(std::uint8_t byte);

// `text` with every byte translated.
std::string TranslatePrint(std::string_view text);

}  // namespace kx::daruma
