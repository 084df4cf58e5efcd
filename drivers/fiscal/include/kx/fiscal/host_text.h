// Reading texts out of host records. The host's char[N] fields need not end
// in a NUL and its text pointers may be null, so every read is bounded.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kx::fiscal {

// The text of a host C string, null read as empty, looking at no more than
// `limit` bytes.
inline std::string_view hostText(const char* text, std::size_t limit) {
  if (text == nullptr) return {};
  std::size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return {text, n};
}

// The text of a fixed field: up to its first NUL, or all N bytes.
template <std::size_t N>
std::string_view boundedText(const char (&field)[N]) {
  return hostText(field, N);
}

// Writes `text` into a fixed field: cut to N - 1 bytes, NUL-padded.
template <std::size_t N>
void putText(char (&field)[N], std::string_view text) {
  const std::size_t n = text.size() < N ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

}  // namespace kx::fiscal
