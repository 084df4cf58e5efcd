#include "check_digits.h"

#include <cstring>

namespace kx::kxaux {
namespace {

int digitValue(char c) { return static_cast<unsigned char>(c) - '0'; }

// A modulo that stays in 0..m-1 when non-digit characters make the sum
// negative, so the check digit is always 0 to 9.
int modulo(long sum, int m) {
  const long r = sum % m;
  return static_cast<int>(r < 0 ? r + m : r);
}

// Left-pads `text` with '0' to `width` characters into `out`; false when the
// length is out of range or a character is not a digit.
bool paddedDigits(const char* text, std::size_t length, std::size_t minLength, std::size_t width,
                  char* out) {
  if (length < minLength || length > width) return false;
  std::memset(out, '0', width - length);
  std::memcpy(out + (width - length), text, length);
  for (std::size_t i = 0; i < width; ++i) {
    if (out[i] < '0' || out[i] > '9') return false;
  }
  return true;
}

// CPF digit: weights count down to 2 over the first `count` digits.
int cpfDigit(const char* digits, std::size_t count) {
  long sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sum += digitValue(digits[i]) * static_cast<long>(count + 1 - i);
  }
  const int d = 11 - modulo(sum, 11);
  return d >= 10 ? 0 : d;
}

}  // namespace

int checkDigit(const char* text, std::size_t length, int type) {
  long sum = 0;
  for (std::size_t k = 0; k < length; ++k) {  // k counts from the rightmost character
    const int value = digitValue(text[length - 1 - k]);
    int weight = 0;
    switch (type) {
      case 1:
        weight = k % 2 == 0 ? 2 : 1;
        break;
      case 2:
        weight = 2 + static_cast<int>(k % 8);
        break;
      default:
        weight = k % 2 == 0 ? 3 : 1;
        break;
    }
    sum += static_cast<long>(value) * weight;
  }
  if (type == 2) {
    const int r = modulo(sum, 11);
    return r < 2 ? 0 : 11 - r;
  }
  return (10 - modulo(sum, 10)) % 10;
}

bool validCnpj(const char* text, std::size_t length) {
  char d[14];
  if (!paddedDigits(text, length, 12, 14, d)) return false;
  return digitValue(d[12]) == checkDigit(d, 12, 2) && digitValue(d[13]) == checkDigit(d, 13, 2);
}

bool validCpf(const char* text, std::size_t length) {
  char d[11];
  if (!paddedDigits(text, length, 8, 11, d)) return false;
  return digitValue(d[9]) == cpfDigit(d, 9) && digitValue(d[10]) == cpfDigit(d, 10);
}

}  // namespace kx::kxaux
