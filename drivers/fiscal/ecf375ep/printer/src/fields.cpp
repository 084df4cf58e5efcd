/*
 * Turns numbers into zero-padded digit fields of a fixed width and reads digit strings back into
 * numbers.
 */
#include "kx/ecf375ep/fields.h"

#include <cmath>
#include <cstdlib>

namespace kx::ecf375ep {

std::optional<std::string> FormatFixed(std::size_t width, double value, int decimals) {
  // Width stops at 18 because 10^18 still fits an unsigned long long.
  if (!std::isfinite(value) || value < 0 || width == 0 || width > 18 || decimals < 0) {
    return std::nullopt;
  }
  const double scaled = std::round(value * std::pow(10.0, decimals));
  // Compared after rounding, since rounding can add a digit that the field has no room for.
  if (scaled >= std::pow(10.0, static_cast<double>(width))) return std::nullopt;
  std::string digits = std::to_string(static_cast<unsigned long long>(scaled));
  return std::string(width - digits.size(), '0') + digits;
}

double ParseAmount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '0')) ++i;
  std::string kept;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      kept.push_back(c);
    } else if (c == ',') {
      kept.push_back('.');
    }
  }
  std::size_t digits = 0;
  std::size_t start = kept.size();
  // Walks back from the end, so an overlong string loses its leading digits; decimal points do not
  // count towards the 15.
  while (start > 0 && digits < 15) {
    --start;
    if (kept[start] != '.') ++digits;
  }
  const double value = std::strtod(kept.c_str() + start, nullptr);
  return std::round(value * 100.0) / 100.0;
}

}  // namespace kx::ecf375ep
