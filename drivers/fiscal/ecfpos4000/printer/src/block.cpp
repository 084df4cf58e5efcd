#include "kx/ecfpos4000/block.h"

namespace kx::ecfpos4000 {

std::uint8_t blockChecksum(std::span<const std::uint8_t> fromSequence) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : fromSequence) sum = static_cast<std::uint8_t>(sum + b);
  return sum;
}

std::optional<Bytes> encodeBlock(std::uint8_t sequence, std::uint8_t command,
                                 std::optional<std::uint16_t> counter,
                                 std::span<const std::uint8_t> data) {
  if (data.size() > maxBlockData(counter.has_value())) return std::nullopt;
  const std::size_t length = data.size() + (counter ? kCounterSize : 0);
  Bytes block;
  block.reserve(length + 5);
  block.push_back(kSoh);
  block.push_back(sequence);
  block.push_back(command);
  block.push_back(static_cast<std::uint8_t>(length));
  if (counter) {
    block.push_back(static_cast<std::uint8_t>(*counter & 0xFF));
    block.push_back(static_cast<std::uint8_t>(*counter >> 8));
  }
  block.insert(block.end(), data.begin(), data.end());
  block.push_back(blockChecksum(std::span<const std::uint8_t>(block).subspan(1)));
  return block;
}

}  // namespace kx::ecfpos4000
