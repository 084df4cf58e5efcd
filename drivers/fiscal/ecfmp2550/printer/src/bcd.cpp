/*
 * Turns the packed-BCD bytes of the printer's answers into digits, amounts and dates, and turns
 * amounts and product codes into zero-padded request fields. Both BCD readers go through BcdDigits
 * and so share its refusal of a nibble above 9. No state is kept, and failure is an empty string
 * or nullopt.
 */
#include "kx/ecfmp2550/bcd.h"

#include <cmath>
#include <cstdio>

namespace kx::ecfmp2550 {

std::string BcdDigits(const std::uint8_t* bytes, std::size_t count) {
  std::string digits;
  digits.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned hi = bytes[i] >> 4;
    const unsigned lo = bytes[i] & 0x0F;
    if (hi > 9 || lo > 9) return {};
    digits.push_back(static_cast<char>('0' + hi));
    digits.push_back(static_cast<char>('0' + lo));
  }
  return digits;
}

std::optional<double> BcdToDouble(const std::uint8_t* bytes, std::size_t count, int decimals) {
  const std::string digits = BcdDigits(bytes, count);
  // No bytes at all also give no digits, but that reads as 0 and is not a failure.
  if (digits.empty() && count > 0) return std::nullopt;
  double value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  value /= std::pow(10.0, decimals);
  // Back to the nearest value of that many decimals.
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

std::optional<BcdDate> BcdToDate(const std::uint8_t* bytes) {
  const std::string digits = BcdDigits(bytes, 3);
  if (digits.empty()) return std::nullopt;
  BcdDate d;
  d.day = static_cast<unsigned>((digits[0] - '0') * 10 + (digits[1] - '0'));
  d.month = static_cast<unsigned>((digits[2] - '0') * 10 + (digits[3] - '0'));
  d.year = static_cast<unsigned>((digits[4] - '0') * 10 + (digits[5] - '0'));
  // With a day present, 80 to 99 are 1980 to 1999 and 26 is 2026.
  if (d.day != 0) d.year += d.year >= 80 ? 1900 : 2000;
  return d;
}

std::string Digits(double value, int width, int decimals) {
  // Written as a negation so that NaN is refused too. The width limit keeps the digits within
  // text.
  if (!(value >= 0) || width <= 0 || width > 30) return {};
  const double scaled = std::round(value * std::pow(10.0, decimals));
  // Checked after rounding: 9.999 in width 3 with 2 decimals becomes 1000, which needs a fourth
  // digit.
  if (scaled >= std::pow(10.0, width)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%0*.0f", width, scaled);
  return text;
}

std::string CodeField(const std::string& code) {
  std::size_t from = 0;
  while (from < code.size() && code[from] == ' ') ++from;
  std::size_t end = from;
  while (end < code.size() && code[end] >= '0' && code[end] <= '9') ++end;
  while (from + 1 < end && code[from] == '0') ++from;
  // The last digit is never dropped, so "000" leaves "0". A code without leading digits has length
  // 0 and gives thirteen zeros.
  const std::size_t length = end - from;
  if (length > 13) return {};
  std::string field(13, '0');
  field.replace(13 - length, length, code, from, length);
  return field;
}

}  // namespace kx::ecfmp2550
