// The order in which both backends list a folder: case-blind, as NTFS keeps
// its names, whatever order the file system hands them out in.
#pragma once
#include <algorithm>
#include <string>

namespace kx::platform {

// Case-blind (ASCII) order; bytes break ties so the order is total.
inline bool listedBefore(const std::string& a, const std::string& b) {
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(upper(a[i]));
    const auto y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace kx::platform
