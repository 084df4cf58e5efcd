// Display texts of amounts: thousands grouped by '.', decimals after ','.
#include <cstring>

#include "kx/kxaux/numbers.h"
#include "number_text.h"

namespace {

// The longest text KXAUX_FormatDecimalDouble hands on to the display
// formatting; callers size their buffers by it.
constexpr int kMaxPrintedLength = 51;

}  // namespace

KXAUX_API char* KXAUX_CALL KXAUX_FormatDecimalAsciiz(char* output, const char* number,
                                                     std::int32_t decimals, std::uint32_t flags) {
  if (output == nullptr) return output;
  if (number == nullptr) number = "";
  if (decimals < 0) decimals = 0;

  const char* p = number;
  const bool negative = *p == '-';
  if (negative) ++p;
  while (*p == '0') ++p;
  const char* const integerEnd = p + std::strcspn(p, ".");
  const char* const fraction = *integerEnd == '.' ? integerEnd + 1 : integerEnd;
  const std::size_t fractionLength = std::strlen(fraction);

  char* o = output;
  if (negative) *o++ = '-';
  const auto integerLength = static_cast<std::size_t>(integerEnd - p);
  if (integerLength == 0) *o++ = '0';
  for (std::size_t i = 0; i < integerLength; ++i) {
    if (i > 0 && (integerLength - i) % 3 == 0) *o++ = '.';
    *o++ = p[i];
  }
  char* const comma = o;
  *o++ = ',';
  if (decimals == 0) {
    std::memcpy(o, fraction, fractionLength);
    o += fractionLength;
    if (fractionLength == 0 && (flags & KXAUX_FMT_KEEPCOMMA) == 0) o = comma;
  } else {
    const std::size_t wanted = static_cast<std::size_t>(decimals);
    const std::size_t kept = fractionLength < wanted ? fractionLength : wanted;
    std::memcpy(o, fraction, kept);
    std::memset(o + kept, '0', wanted - kept);
    o += wanted;
    if (flags & KXAUX_FMT_TRIMZEROS) {
      while (o > comma + 1 && o[-1] == '0') --o;
      if (o == comma + 1) o = comma;
    }
  }
  *o = '\0';
  return output;
}

KXAUX_API char* KXAUX_CALL KXAUX_FormatDecimalDouble(char* output, double value,
                                                     std::int32_t decimals, std::uint32_t flags) {
  if (output == nullptr) return output;
  if (decimals < 0) decimals = 0;
  char printed[kx::kxaux::kFixedTextSize];
  const int printedDecimals = decimals < kMaxPrintedLength ? decimals : kMaxPrintedLength;
  if (kx::kxaux::formatFixed(printed, value, printedDecimals) > kMaxPrintedLength) {
    printed[kMaxPrintedLength] = '\0';
  }
  return KXAUX_FormatDecimalAsciiz(output, printed, decimals, flags);
}
