// The limits Windows puts on names, checked alike by both backends so they
// refuse the same names with the same errors.
#pragma once
#include <cstddef>
#include <string_view>

namespace kx::platform {

// Longest path the ANSI calls accept (MAX_PATH without its NUL).
inline constexpr std::size_t kMaxPathChars = 259;

// True when a name holds a character Windows refuses (< > " | or a control
// character; ? and * too unless they are a pattern's wildcards).
inline bool hasInvalidNameChar(std::string_view name, bool allowWildcards) {
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || c == '<' || c == '>' || c == '"' || c == '|') return true;
    if (!allowWildcards && (c == '?' || c == '*')) return true;
  }
  return false;
}

}  // namespace kx::platform
