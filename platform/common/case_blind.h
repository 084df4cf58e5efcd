// Names and texts compared as Windows compares them where case does not
// count: ASCII letters folded, every other byte as it is.
#pragma once
#include <algorithm>
#include <string_view>

namespace kx::platform {

// The byte a case-blind comparison takes for `c`: ASCII letters in lower case.
inline unsigned char lowerCaseBlind(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Below, equal to or above zero as `a` sorts before, with or after `b`.
inline int compareCaseBlind(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return static_cast<int>(lowerCaseBlind(c)); };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (const int d = lower(a[i]) - lower(b[i]); d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace kx::platform
