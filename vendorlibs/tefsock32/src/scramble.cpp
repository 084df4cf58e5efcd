/*
 * Chains each byte to the scrambled byte before it, so unscramble must start at the same first
 * byte as scramble did.
 */
#include "scramble.h"

#include "kx/tefsock32/wire.h"

namespace kx::tefsock32 {

void scramble(std::uint8_t* bytes, std::size_t length) {
  std::uint8_t previous = kScrambleStart;
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>((bytes[i] ^ previous ^ kScrambleXor) + kScrambleAdd);
    previous = bytes[i];
  }
}

void unscramble(std::uint8_t* bytes, std::size_t length) {
  std::uint8_t previous = kScrambleStart;
  for (std::size_t i = 0; i < length; ++i) {
    // Kept before the overwrite, since the next byte was chained to the scrambled value.
    const std::uint8_t in = bytes[i];
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(in - kScrambleAdd) ^ previous ^
                                         kScrambleXor);
    previous = in;
  }
}

}  // namespace kx::tefsock32
