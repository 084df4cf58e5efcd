/*
 * Turns field values into fixed-width keys, orders two such keys and tells which count as empty,
 * choosing the method by the field's type code. Keys stay raw bytes that are decoded again at each
 * comparison, so a key must be built and compared with the same KeyField. The functions share no
 * state.
 */
#include "keys.h"

#include <cstring>

#include "bytes.h"
#include "text_order.h"

namespace kx::kxdb {

namespace {

template <typename T>
int order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::size_t textLength(const std::uint8_t* text, std::size_t room) {
  const void* end = std::memchr(text, 0, room);
  return end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - text)
                        : room;
}

float getFloat(const std::uint8_t* p) {
  std::uint32_t bits = getU32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double getDouble(const std::uint8_t* p) {
  std::uint64_t bits = getU32(p) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Adding in 32 bits keeps the sum from wrapping: three words of 65535 give 196605.
std::uint32_t wordSum(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(getU16(p)) + getU16(p + 2) + getU16(p + 4);
}

// The digits of a numeric text after its leading zeros.
void numericDigits(const std::uint8_t* key, std::size_t room, const std::uint8_t** start,
                   std::size_t* length) {
  std::size_t n = textLength(key, room);
  std::size_t i = 0;
  while (i < n && key[i] == '0') ++i;
  *start = key + i;
  *length = n - i;
}

std::uint8_t asciiLower(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

}  // namespace

void buildKey(const KeyField& field, const void* value, std::uint8_t* key) {
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  // Types 0 and 10 are texts. Zeroing the rest keeps leftovers behind the NUL in the caller's
  // buffer out of the key. A text that fills the field gets no terminator, so later scans must be
  // bounded by the length.
  if (field.type == 0 || field.type == 10) {
    std::size_t n = textLength(bytes, field.length);
    std::memcpy(key, bytes, n);
    std::memset(key + n, 0, field.length - n);
  } else {
    std::memcpy(key, bytes, field.length);
  }
}

int compareKeys(const KeyField& field, const std::uint8_t* a, const std::uint8_t* b) {
  switch (field.type) {
    case 0:
      return compareText1252(a, field.length, b, field.length);
    case 1:
    case 11:
      return order(static_cast<std::int8_t>(a[0]), static_cast<std::int8_t>(b[0]));
    case 2:
      return order(getI16(a), getI16(b));
    case 3:
      return order(getU16(a), getU16(b));
    case 4:
    case 5:
      return order(getI32(a), getI32(b));
    case 6:
      return order(getFloat(a), getFloat(b));
    case 7:
      return order(getDouble(a), getDouble(b));
    case 8:
    case 9:
      return order(wordSum(a), wordSum(b));
    case 10: {
      const std::uint8_t *x, *y;
      std::size_t xn, yn;
      numericDigits(a, field.length, &x, &xn);
      numericDigits(b, field.length, &y, &yn);
      // With leading zeros skipped, the longer text is the greater number: 0099 becomes 99 and
      // sorts before 100, 2 digits against 3. Texts of zeros alone have length 0 here and compare
      // equal whatever their width.
      if (xn != yn) return xn < yn ? -1 : 1;
      for (std::size_t i = 0; i < xn; ++i) {
        int c = order(asciiLower(x[i]), asciiLower(y[i]));
        if (c != 0) return c;
      }
      return 0;
    }
    default:
      return 0;
  }
}

bool isEmptyKey(const KeyField& field, const std::uint8_t* key) {
  switch (field.type) {
    case 2:
    case 3:
      return getU16(key) == 0;
    case 4:
    case 5:
      return getU32(key) == 0;
    case 6:
      return getFloat(key) == 0.0f;
    case 7:
      return getDouble(key) == 0.0;
    case 8:
    case 9:
      return getU16(key) == 0 && getU16(key + 2) == 0 && getU16(key + 4) == 0;
    case 10: {
      // Its decimal value, read as atol reads it, is 0.
      std::size_t n = textLength(key, field.length);
      std::size_t i = 0;
      while (i < n && (key[i] == ' ' || (key[i] >= '\t' && key[i] <= '\r'))) ++i;
      if (i < n && (key[i] == '+' || key[i] == '-')) ++i;
      // Stops at the first character that is not a digit, so a blank text, -0 and 0x5 count as
      // empty, while +007 does not.
      for (; i < n && key[i] >= '0' && key[i] <= '9'; ++i) {
        if (key[i] != '0') return false;
      }
      return true;
    }
    default:
      return field.length == 0 || key[0] == 0;
  }
}

bool normalizeNumericText(std::uint8_t* text, std::size_t width) {
  std::size_t n = textLength(text, width);
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::size_t zeros = 0;
  while (zeros < n && text[zeros] == '0') ++zeros;
  // A text of zeros alone stays as it is. For 00120 in width 5, zeros is 2: three digits move down
  // onto their own range, hence memmove, and the last two bytes are cleared, leaving 120 and two
  // NULs.
  if (zeros > 0 && zeros < n) {
    std::memmove(text, text + zeros, n - zeros);
    std::memset(text + n - zeros, 0, zeros);
  }
  return true;
}

}  // namespace kx::kxdb
