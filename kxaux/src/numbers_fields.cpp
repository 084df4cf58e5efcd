// Fixed-width zero-padded digit fields, as devices and records carry numbers.
#include <charconv>
#include <cmath>
#include <cstring>

#include "kx/kxaux/double_compare.h"
#include "kx/kxaux/numbers.h"
#include "number_text.h"

namespace {

// The work areas of the field writers and readers.
constexpr int kMaxFieldWidth = 79;
constexpr std::size_t kMaxDoubleFieldRead = 78;
constexpr std::size_t kMaxLongFieldRead = 127;

int fieldWidth(std::int32_t width) {
  const int w = width & 0xFF;
  return w < kMaxFieldWidth ? w : kMaxFieldWidth;
}

// Right-aligns the digits in `width` characters filled with '0'; a number too
// wide for the field keeps its first characters, as a cut record field does.
void putField(char* field, int width, const char* digits, std::size_t count) {
  const auto w = static_cast<std::size_t>(width);
  if (count <= w) {
    std::memset(field, '0', w - count);
    std::memcpy(field + (w - count), digits, count);
  } else {
    std::memcpy(field, digits, w);
  }
}

// The digits of |value| x 10^decimals as an integer, without leading zeros
// (none at all for zero): rounded when there are decimals, cut when there are
// none.
std::size_t scaledDigits(char* digits, double magnitude, int decimals) {
  if (!std::isfinite(magnitude)) return 0;
  std::size_t count = 0;
  // Cents are rounded the money way first, as every driver expects.
  const double cents = decimals == 2 ? std::floor((magnitude + 0.005) * 100) : 0.0;
  if (decimals == 2 && std::isfinite(cents)) {
    count = kx::kxaux::formatFixed(digits, cents, 0);
  } else if (decimals == 0) {
    // A whole-number field shows the integer part: 7.6 is 7, not 8.
    count = kx::kxaux::formatFixed(digits, std::floor(magnitude), 0);
  } else {
    count = kx::kxaux::formatFixed(digits, magnitude, decimals);
    if (char* dot = static_cast<char*>(std::memchr(digits, '.', count))) {
      std::memmove(dot, dot + 1, static_cast<std::size_t>(digits + count - dot));
      --count;
    }
  }
  const std::size_t zeros = std::strspn(digits, "0");
  std::memmove(digits, digits + zeros, count - zeros + 1);
  return count - zeros;
}

}  // namespace

KXAUX_API char* KXAUX_CALL KXAUX_DoubleParaStrZero(char* output, double value, std::int32_t width,
                                                   std::int32_t decimals) {
  if (output == nullptr) return output;
  const int w = fieldWidth(width);
  const int d = decimals < 0 ? 0 : (decimals > w ? w : decimals);
  const bool negative = kx::kxaux::ComparaDouble(value, 0.0, 0.0001) < 0;

  // One rounded integer for the whole field, so a fraction that rounds up
  // carries into the integer digits.
  char digits[kx::kxaux::kFixedTextSize];
  const std::size_t count = scaledDigits(digits, std::fabs(value), d);
  putField(output, w, digits, count);
  // A value that rounds to zero shows no sign.
  if (negative && count > 0 && w > 0) output[0] = '-';
  if ((width & KXAUX_STRZERO_NONUL) == 0) output[w] = '\0';
  return output;
}

KXAUX_API double KXAUX_CALL KXAUX_StrZeroParaDouble(const char* text, std::int32_t length,
                                                    std::int32_t decimals) {
  if (text == nullptr) return 0.0;
  std::size_t limit = kMaxDoubleFieldRead;
  if (length > 0 && static_cast<std::size_t>(length) < limit) {
    limit = static_cast<std::size_t>(length);
  }
  const std::size_t n = kx::kxaux::boundedLength(text, limit);
  const std::size_t d = decimals < 0 ? 0 : static_cast<std::size_t>(decimals);
  const std::size_t integerDigits = d >= n ? 0 : n - d;
  char work[kMaxDoubleFieldRead + 2];
  std::memcpy(work, text, integerDigits);
  work[integerDigits] = '.';
  std::memcpy(work + integerDigits + 1, text + integerDigits, n - integerDigits);
  return kx::kxaux::parseDouble(work, n + 1);
}

KXAUX_API char* KXAUX_CALL KXAUX_LongParaStrZero(char* output, std::uint32_t value,
                                                 std::int32_t width) {
  if (output == nullptr) return output;
  const int w = fieldWidth(width);
  char digits[16];
  const auto count =
      static_cast<std::size_t>(std::to_chars(digits, digits + 16, value).ptr - digits);
  putField(output, w, digits, count);
  if ((width & KXAUX_STRZERO_NONUL) == 0) output[w] = '\0';
  return output;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_StrZeroParaLong(const char* text, std::int32_t length) {
  std::size_t limit = kMaxLongFieldRead;
  if (length > 0 && static_cast<std::size_t>(length) < limit) {
    limit = static_cast<std::size_t>(length);
  }
  return kx::kxaux::parseLong(text, limit);
}
