// Numbers in scale frames. They are read by hand, not with the C library,
// so the process locale never changes them ("1.500" is 1.5 under a
// Portuguese locale too), and the value is the exact decimal the scale sent
// (digits / 10^decimals), so equal texts give equal weights.
//
// Only plain decimals are numbers: digits with at most one decimal
// separator, at most kWeightDigits digits. The separator is a '.' or, as
// Brazilian texts write decimals, a ',': cut at the comma, "1,500" would
// report 1 for a load of 1.5. Exponents, '+' signs, a second separator and
// a '-' where none is allowed make a frame of the wrong form.
#pragma once
#include <optional>
#include <string_view>

namespace kx::peripherals {

inline constexpr int kWeightDigits = 9;

enum class Sign { kNone, kMinusAllowed };
enum class Rest {
  kBlanks,    // the field holds the number and, at most, trailing blanks
  kAnything,  // the number starts the text; what follows (a unit) is ignored
};

// The number in `text` after any leading blanks, or nothing.
std::optional<double> readWeight(std::string_view text, Sign sign, Rest rest);

// True when the text holds a decimal separator: a reading in kilograms.
bool hasDecimalSeparator(std::string_view text);

// A frame's text as its rule reads it: the stored bytes end the text at the
// first NUL among them.
std::string_view untilNul(std::string_view text);

}  // namespace kx::peripherals
