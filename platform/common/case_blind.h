// Names and texts compared as Windows compares them where case does not
// count: ASCII letters folded, every other byte as it is.
#pragma once
#include <algorithm>
#include <string_view>

namespace kx::platform {

// Below, equal to or above zero as `a` sorts before, with or after `b`.
inline int compareCaseBlind(std::string_view a, std::string_view b) {
  auto lower = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : static_cast<int>(u);
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (const int d = lower(a[i]) - lower(b[i]); d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace kx::platform
