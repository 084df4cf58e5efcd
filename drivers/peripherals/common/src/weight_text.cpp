/*
 * Reads a scale's decimal number by hand. The digits gather in an integer while the decimals are
 * counted, and one division at the end gives the value.
 */
#include "kx/peripherals/weight_text.h"

#include <cstdint>

namespace kx::peripherals {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool continuesNumber(char c) {
  return isDigit(c) || c == '.' || c == ',' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

}  // namespace

// "1,500" leaves digits = 1500 and decimals = 3, so the result is 1500 / 1000 = 1.5.
std::optional<double> readWeight(std::string_view text, Sign sign, Rest rest) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-' && sign == Sign::kMinusAllowed) {
    negative = true;
    ++i;
  }
  std::int64_t digits = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      // Leading zeros count too, so a text of ten digits fails however small its value.
      if (++count > kWeightDigits) return std::nullopt;
      digits = digits * 10 + (c - '0');
      if (point) ++decimals;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (count == 0) return std::nullopt;
  if (i < text.size()) {
    // Applies to both Rest values: under kAnything "1.5kg" passes, while "1.5.2" stops at the
    // second point and is refused.
    if (continuesNumber(text[i])) return std::nullopt;
    if (rest == Rest::kBlanks) {
      for (; i < text.size(); ++i) {
        if (text[i] != ' ') return std::nullopt;
      }
    }
  }
  double scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  // Both exact (at most 9 digits, at most 10^9): one correctly rounded division.
  const double value = static_cast<double>(digits) / scale;
  return negative ? -value : value;
}

bool hasDecimalSeparator(std::string_view text) {
  return text.find_first_of(".,") != std::string_view::npos;
}

std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace kx::peripherals
