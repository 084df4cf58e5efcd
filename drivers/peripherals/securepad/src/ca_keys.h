// The payment network's published certification-authority public keys of
// application provider A000000003, indexes 01, 03, 05 and 07, each with the
// hash published with it (SHA-1 of provider, index, modulus and exponent).
#pragma once
#include <array>

namespace kx::securepad {

struct CaKey {
  const char* index;    // "01"
  const char* modulus;  // upper-case hexadecimal, most significant first
  const char* exponent;
  const char* hash;  // the published check value
};

extern const std::array<CaKey, 4> kCaKeys;
inline constexpr const char* kCaProvider = "A000000003";

}  // namespace kx::securepad
