// How many bytes one receive call may read in all. Each byte restarts the
// per-byte time-out, so without a bound a device that keeps sending (noise,
// a stuck line, a block without its end) would hold the caller for ever;
// past the bound the call ends as a time-out.
#pragma once
#include <cstdint>

namespace kx::kxaux {

// Room for what is stray before, between and after the blocks.
inline constexpr std::uint32_t kReceiveNoiseAllowance = 1024;

// Three tries of a whole block (STX, data, ETX, check byte), plus the allowance.
inline std::uint32_t stxEtxReceiveBudget(std::int32_t maximum) {
  return 3u * (static_cast<std::uint32_t>(maximum) + 3u) + kReceiveNoiseAllowance;
}

// The bytes kept, plus the allowance for what is dropped before the terminator.
inline std::uint32_t blockReceiveBudget(std::int32_t maximum) {
  return static_cast<std::uint32_t>(maximum) + 1u + kReceiveNoiseAllowance;
}

class ReceiveBudget {
 public:
  explicit ReceiveBudget(std::uint32_t bytes) : left_(bytes) {}
  // Counts one byte read; false once the bound is passed.
  bool take() {
    if (left_ == 0) return false;
    --left_;
    return true;
  }

 private:
  std::uint32_t left_;
};

}  // namespace kx::kxaux
