#include "kx/ecfpos4000/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "kx/fiscal/host_text.h"

namespace kx::ecfpos4000 {

std::optional<std::string> amountText(double value, int decimals) {
  if (!std::isfinite(value) || decimals < 0 || decimals > 6) return std::nullopt;
  // Rounded as printed, so 999999999999.995 counts as the 13 digits it prints.
  const double limit = std::pow(10.0, kMaxAmountDigits) - 0.5 * std::pow(10.0, -decimals);
  if (std::fabs(value) >= limit) return std::nullopt;
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::nullopt;
  std::string text(buffer, result.ptr);
  if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);  // no "-0,00"
  }
  if (const std::size_t dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
  return text;
}

std::string fieldText(std::string_view text, std::size_t width) {
  return std::string(fiscal::hostText(text.data(), std::min(text.size(), width)));
}

double parseValueText(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  std::string number(text.substr(start));
  number = number.substr(0, number.find('\0'));
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  if (!number.empty() && number.front() == '+') number.erase(0, 1);
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

}  // namespace kx::ecfpos4000
