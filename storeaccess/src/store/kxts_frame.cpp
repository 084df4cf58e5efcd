#include "kx/storeaccess/kxts_frame.h"

namespace {
// Fixed one-byte values shared with every peer of the protocol.
constexpr std::uint8_t kCheckStart = 0x5A;
constexpr std::uint8_t kScrambleAdd = 0x3B;
constexpr std::uint8_t kScrambleXor = 0xC6;
constexpr std::uint8_t kZeroSeed = 0xA5;
}  // namespace

void TscabEncode(const TSCAB& h, std::uint8_t out[kTscabSize]) {
  PutUint16(out + 0, h.Seed);
  out[2] = h.crc;
  PutUint16(out + 3, h.Reserved);
  out[5] = h.CabLen;
  PutInt32(out + 6, h.DataLen);
  PutUint16(out + 10, h.NID);
  PutUint16(out + 12, h.Command);
  PutUint16(out + 14, h.Status);
}

TSCAB TscabDecode(const std::uint8_t in[kTscabSize]) {
  TSCAB h;
  h.Seed = GetUint16(in + 0);
  h.crc = in[2];
  h.Reserved = GetUint16(in + 3);
  h.CabLen = in[5];
  h.DataLen = GetInt32(in + 6);
  h.NID = GetUint16(in + 10);
  h.Command = GetUint16(in + 12);
  h.Status = GetUint16(in + 14);
  return h;
}

std::uint8_t FrameCheckByte(const std::uint8_t header[kTscabSize]) {
  std::uint8_t check = kCheckStart;
  for (std::size_t i = 3; i < kTscabSize; ++i) check ^= header[i];
  return check;
}

// Each output byte depends on the one before it, so a changed byte garbles
// the rest of the block.
std::uint16_t FrameScramble(std::uint8_t* bytes, std::size_t length, std::uint16_t chain) {
  auto previous = static_cast<std::uint8_t>(chain);
  for (std::size_t i = 0; i < length; ++i) {
    const auto out = static_cast<std::uint8_t>((bytes[i] ^ previous ^ kScrambleXor) + kScrambleAdd);
    bytes[i] = out;
    previous = out;
  }
  return previous;
}

std::uint16_t FrameUnscramble(std::uint8_t* bytes, std::size_t length, std::uint16_t chain) {
  auto previous = static_cast<std::uint8_t>(chain);
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t in = bytes[i];
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(in - kScrambleAdd) ^ previous ^
                                         kScrambleXor);
    previous = in;
  }
  return previous;
}

std::uint16_t FrameSeedFromTick(std::uint32_t tick) {
  const auto seed = static_cast<std::uint8_t>(tick);
  return seed != 0 ? seed : kZeroSeed;
}
