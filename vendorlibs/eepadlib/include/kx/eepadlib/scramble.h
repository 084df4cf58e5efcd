// The two chained byte scrambles of sitpin32: the 20-byte block handed to
// SESolicitaSenhaProprietaria and the lines of the call log. Each byte's
// result depends on the byte before it. They are a fixed, public encoding
// (the test kit decodes with these same functions), not a secret: they keep
// nothing from anyone who reads this file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::eepad {

inline constexpr std::uint8_t kBlockSeed = 0xA7;
inline constexpr std::uint8_t kBlockStep = 0x3B;

// s[i] = (b[i] ^ s[i-1]) + step, with s[-1] = seed.
inline void scrambleBlock(std::uint8_t* bytes, std::size_t count) {
  std::uint8_t previous = kBlockSeed;
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>((bytes[i] ^ previous) + kBlockStep);
    previous = bytes[i];
  }
}

inline void unscrambleBlock(std::uint8_t* bytes, std::size_t count) {
  std::uint8_t previous = kBlockSeed;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t scrambled = bytes[i];
    bytes[i] =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(scrambled - kBlockStep) ^ previous);
    previous = scrambled;
  }
}

// The log lines stay printable (a line end never appears inside one): each
// byte from 0x20 to 0x7E is turned within that range, chained on the byte
// written before it; any other byte is kept as it is.
inline constexpr int kLogFirst = 0x20;
inline constexpr int kLogRange = 95;
inline constexpr int kLogSeed = 0x4B;
inline constexpr int kLogStep = 17;

inline std::string scrambleLogLine(std::string_view line) {
  std::string out(line);
  int previous = kLogSeed;
  for (char& c : out) {
    const int b = static_cast<unsigned char>(c);
    if (b < kLogFirst || b >= kLogFirst + kLogRange) continue;
    const int s = kLogFirst + (b - kLogFirst + previous - kLogFirst + kLogStep) % kLogRange;
    c = static_cast<char>(s);
    previous = s;
  }
  return out;
}

inline std::string unscrambleLogLine(std::string_view line) {
  std::string out(line);
  int previous = kLogSeed;
  for (char& c : out) {
    const int s = static_cast<unsigned char>(c);
    if (s < kLogFirst || s >= kLogFirst + kLogRange) continue;
    const int b = kLogFirst +
                  ((s - kLogFirst) - (previous - kLogFirst) - kLogStep + 3 * kLogRange) % kLogRange;
    c = static_cast<char>(b);
    previous = s;
  }
  return out;
}

}  // namespace kx::eepad
