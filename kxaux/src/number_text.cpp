#include "number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kx::kxaux {
namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when |value| x 10^decimals lies exactly halfway between two integers.
// With |value| = M x 2^E (M odd) that product is M x 5^d x 2^(E+d), and
// 5^d is odd, so the fraction is exactly one half iff E + d == -1.
bool isExactTie(double value, int decimals) {
  if (value == 0.0) return false;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  const int zeros = std::countr_zero(mantissa);
  return exponent + zeros + decimals == -1;
}

// Adds one unit in the last place of the digit text [first, last) (a '.' is
// skipped); returns true when the carry runs off the front.
bool incrementDigits(char* first, char* last) {
  for (char* p = last; p != first;) {
    --p;
    if (*p == '.') continue;
    if (*p != '9') {
      ++*p;
      return false;
    }
    *p = '0';
  }
  return true;
}

}  // namespace

std::size_t boundedLength(const char* text, std::size_t limit) {
  return text == nullptr ? 0 : strnlen(text, limit);
}

std::size_t formatFixed(char* out, double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxFixedDecimals) decimals = kMaxFixedDecimals;
  if (!std::isfinite(value)) value = 0.0;

  char* const end = out + kFixedTextSize - 1;
  std::size_t length = 0;
  if (!isExactTie(value, decimals)) {
    length = static_cast<std::size_t>(
        std::to_chars(out, end, value, std::chars_format::fixed, decimals).ptr - out);
  } else {
    // The tie is exact with one more decimal; drop that '5' and round the
    // rest up in magnitude.
    length = static_cast<std::size_t>(
        std::to_chars(out, end, value, std::chars_format::fixed, decimals + 1).ptr - out - 1);
    if (decimals == 0) --length;  // the '.' before the dropped digit
    char* const digits = out + (out[0] == '-' ? 1 : 0);
    if (incrementDigits(digits, out + length)) {
      std::memmove(digits + 1, digits, static_cast<std::size_t>(out + length - digits));
      *digits = '1';
      ++length;
    }
  }
  out[length] = '\0';

  if (out[0] == '-' && std::strspn(out + 1, "0.") == length - 1) {
    std::memmove(out, out + 1, length);
    --length;
  }
  return length;
}

namespace {

// A number's text after its leading blanks and its sign.
struct SignedText {
  const char* digits;
  const char* end;
  bool negative;
};

SignedText signedText(const char* text, std::size_t length) {
  const char* const end = text + boundedLength(text, length);
  const char* p = text;
  while (p != end && isBlank(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  return {p, end, negative};
}

}  // namespace

double parseDouble(const char* text, std::size_t length) {
  const auto [p, end, negative] = signedText(text, length);
  // Only decimal numbers: no "inf", "nan" or hexadecimal texts.
  if (p == end || !(isDigit(*p) || (*p == '.' && p + 1 != end && isDigit(p[1])))) return 0.0;
  double value = 0.0;
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

std::int32_t parseLong(const char* text, std::size_t length) {
  auto [p, end, negative] = signedText(text, length);
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; p != end && isDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(magnitude == kLimit ? kLimit - 1 : magnitude);
}

}  // namespace kx::kxaux
