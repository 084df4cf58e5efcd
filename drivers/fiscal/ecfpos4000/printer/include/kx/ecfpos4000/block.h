// The printer's block: SOH, sequence, command, length, [counter], data,
// checksum. The same layout travels both ways; answers never carry the
// counter. The length byte counts the counter and the data, so one block
// holds at most 255 bytes after the length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kx::ecfpos4000 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kEot = 0x04;   // resets the printer's receiver
inline constexpr std::uint8_t kAck = 0x06;   // block accepted
inline constexpr std::uint8_t kWack = 0x14;  // the printer's command queue is full
inline constexpr std::uint8_t kNak = 0x15;   // block refused: the printer has an error
inline constexpr std::uint8_t kCan = 0x18;   // block cancelled

inline constexpr std::size_t kMaxBlockLength = 255;  // what the length byte can say
inline constexpr std::size_t kCounterSize = 2;

// The most data a block can carry with or without the counter.
constexpr std::size_t maxBlockData(bool withCounter) {
  return withCounter ? kMaxBlockLength - kCounterSize : kMaxBlockLength;
}

// The 8-bit sum of every byte from the sequence to the last data byte.
std::uint8_t blockChecksum(std::span<const std::uint8_t> fromSequence);

// The whole block, or nothing when the data does not fit the length byte
// (no block is ever cut or wrapped).
std::optional<Bytes> encodeBlock(std::uint8_t sequence, std::uint8_t command,
                                 std::optional<std::uint16_t> counter,
                                 std::span<const std::uint8_t> data);

}  // namespace kx::ecfpos4000
