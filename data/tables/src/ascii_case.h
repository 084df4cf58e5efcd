// Letter case in table keys and header texts: only the ASCII letters A-Z
// fold; every other byte stands for itself.
#pragma once

namespace kx::data {

inline unsigned char fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

inline bool equalIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = fold(*a);
    if (ca != fold(*b)) return false;
    if (ca == 0) return true;
  }
}

}  // namespace kx::data
