// The library's chained byte scramble (the constants are in wire.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::tefsock32 {

void scramble(std::uint8_t* bytes, std::size_t length);
void unscramble(std::uint8_t* bytes, std::size_t length);

}  // namespace kx::tefsock32
