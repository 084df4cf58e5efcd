// SHA-1, for checking the certification-authority keys against the hashes
// published with them (test use only).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace securepad_test {

// Computes the digest as 40 uppercase hex digits, which is the form the key test compares with.
// The message is copied and padded to whole 64-byte blocks, and each block is expanded to 80 words
// and mixed into the five running values. fromHex turns the hex text of a key into the bytes to be
// hashed.
inline std::string sha1Hex(const std::vector<std::uint8_t>& message) {
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::vector<std::uint8_t> m = message;
  const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
  // The marker byte is always added, then zeros until 8 bytes are left in a block. A 3-byte
  // message fills one block, a 56-byte one needs two.
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  // The bit count of the unpadded message goes last, highest byte first.
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<std::uint8_t>(bits >> (i * 8)));
  auto rotl = [](std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  for (std::size_t chunk = 0; chunk < m.size(); chunk += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = static_cast<std::uint32_t>(m[chunk + 4 * i]) << 24 |
             static_cast<std::uint32_t>(m[chunk + 4 * i + 1]) << 16 |
             static_cast<std::uint32_t>(m[chunk + 4 * i + 2]) << 8 | m[chunk + 4 * i + 3];
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
    }
    // Adding to the old values chains the blocks, so their order matters.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::uint32_t v : h) {
    for (int i = 28; i >= 0; i -= 4) out += digits[(v >> i) & 15];
  }
  return out;
}

inline std::vector<std::uint8_t> fromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  // Takes uppercase digits only: "A0" gives 10 * 16 + 0 = 160. An odd last digit is dropped.
  auto value = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(value(hex[i]) * 16 + value(hex[i + 1])));
  }
  return bytes;
}

}  // namespace securepad_test
