// Fields of command data: amounts as the printer reads them (decimal comma,
// never the host's locale), host texts cut to their field, and the value
// texts the printer answers with.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kx::ecfpos4000 {

// The widest integer part an amount field takes.
inline constexpr int kMaxAmountDigits = 12;

// "%.*lf" with a comma: "1234,50". Nothing for NaN, an infinity or a value
// whose integer part has more than kMaxAmountDigits digits.
std::optional<std::string> amountText(double value, int decimals);

// A text up to its NUL, cut to `width` characters.
std::string fieldText(std::string_view text, std::size_t width);

// The number in a value answer ("00000001234", "12,50", " 7"); 0 when
// there is none.
double parseValueText(std::string_view text);

}  // namespace kx::ecfpos4000
