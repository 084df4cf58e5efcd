// The number fields of the printer's commands and answers.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kx::ecf375ep {

// `value` as `width` digits without a decimal point, the last `decimals`
// the fraction, zero-padded, built from one rounded integer so a fraction
// that rounds up carries into the units. Nothing for a value that is not
// finite, negative, or too wide for the field.
std::optional<std::string> FormatFixed(std::size_t width, double value, int decimals);

// A "value" text of the printer: blanks and leading zeros skipped, digits
// kept (a ',' as the decimal point), at most the last 15 digits, rounded to
// 2 decimals. The callers divide by 100 for amounts with implied decimals.
double ParseAmount(std::string_view text);

// An amount field with two implied decimals, in currency units.
inline double ParseValue(std::string_view text) { return ParseAmount(text) / 100.0; }

}  // namespace kx::ecf375ep
