// Packed-BCD numbers and dates of the printer's answers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kx::ecfmp2550 {

// Two decimal digits a byte, high nibble first, with `decimals` implied
// decimal places. Nothing when a nibble is not a decimal digit: such a value
// is noise on the line, never an amount.
std::optional<double> BcdToDouble(const std::uint8_t* bytes, std::size_t count, int decimals);
// The digits of the bytes ("0412" of 04 12); empty when a nibble is not BCD.
std::string BcdDigits(const std::uint8_t* bytes, std::size_t count);

struct BcdDate {
  unsigned day = 0, month = 0, year = 0;
};
// Day, month, year; a day of 0 keeps the two-digit year. Nothing when not BCD.
std::optional<BcdDate> BcdToDate(const std::uint8_t* bytes);

// An amount as the zero-padded digits of `width` characters with `decimals`
// implied decimals (rounded); empty when it does not fit or is negative.
std::string Digits(double value, int width, int decimals);
// A product code read as a number (leading blanks skipped, digits up to the
// first other character, leading zeros dropped) in a zero-padded field of
// 13; empty when it does not fit.
std::string CodeField(const std::string& code);

}  // namespace kx::ecfmp2550
