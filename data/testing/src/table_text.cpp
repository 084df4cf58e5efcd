#include "kx/data/testing/table_text.h"

#include <cstdio>

namespace kx::data::testing {

Line& Line::put(int position, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(position) + i;
    if (at >= text_.size()) break;
    text_[at] = text[i];
  }
  return *this;
}

Line& Line::number(int position, int width, long long value) {
  return put(position, zeros(value, width));
}

std::string zeros(long long value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) >= width)
    return digits.substr(digits.size() - static_cast<std::size_t>(width));
  return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

std::string padded(std::string_view text, int width) {
  std::string out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

std::string TableText::text() const {
  const long count = headerCount.value_or(static_cast<long>(records.size()));
  std::string out = padded(tag, 4) + zeros(keyLength, 4) + zeros(count, 8) + padded(date, 8) +
                    padded(time, 6) + headerTail + lineEnd;
  for (const std::string& record : records) out += record + lineEnd;
  return out;
}

}  // namespace kx::data::testing
