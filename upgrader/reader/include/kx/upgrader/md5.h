// MD5 (RFC 1321) whose four-word starting state is the caller's: a package
// block carries the state its digest started from.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::upgrader {

using Md5State = std::array<std::uint32_t, 4>;
using Md5Digest = std::array<std::uint8_t, 16>;

inline constexpr Md5State kMd5StandardState = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

class Md5 {
 public:
  explicit Md5(const Md5State& state = kMd5StandardState) { start(state); }
  // Starts over from `state` with an empty buffer.
  void start(const Md5State& state);
  void add(const void* data, std::size_t length);
  Md5Digest finish();
  // Finishes and compares with `expected`.
  bool finishEquals(const std::uint8_t* expected);

 private:
  void transform(const std::uint8_t* block);

  Md5State state_{};
  std::uint64_t length_ = 0;  // bytes added
  std::array<std::uint8_t, 64> buffer_{};
};

}  // namespace kx::upgrader
