// The SiTef frame as this client writes and reads it, offsets from the start
// of the frame (all integers little-endian):
//   0 length of the rest (payload + 30)   2 terminal     4 type / reply code
//   5 function                            6 establishment code (8)
//   14 its characters 6 to 8              17 sequence number
//   18 value A      20 value B            22 a field of 8 characters
//   30 payload length                     32 payload
// With the scramble on, the bytes from offset 2 to the end go through one
// chain; the length word stays plain.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::tefsock32 {

inline constexpr std::size_t kOffLength = 0;
inline constexpr std::size_t kOffTerminal = 2;
inline constexpr std::size_t kOffType = 4;
inline constexpr std::size_t kOffFunction = 5;
inline constexpr std::size_t kOffEstablishment = 6;
inline constexpr std::size_t kOffEstablishmentTail = 14;
inline constexpr std::size_t kOffSequence = 17;
inline constexpr std::size_t kOffValueA = 18;
inline constexpr std::size_t kOffValueB = 20;
inline constexpr std::size_t kOffField8 = 22;
inline constexpr std::size_t kOffPayloadLength = 30;
inline constexpr std::size_t kHeaderSize = 32;
// The length word counts the header after itself.
inline constexpr std::size_t kLengthBase = kHeaderSize - 2;
// The most payload whose length word does not wrap.
inline constexpr std::size_t kMaxPayload = 0xFFFF - kLengthBase;

inline constexpr std::uint8_t kTypeTransaction = 1;
inline constexpr std::uint8_t kTypeUndo = 2;
// A reply with this function carries code 10000 to the caller.
inline constexpr std::uint8_t kFunctionSpecial = 15;
inline constexpr std::int16_t kSpecialCode = 10000;

// The scramble: each byte becomes ((byte ^ previous ^ kScrambleXor) +
// kScrambleAdd), where previous is the result before it, kScrambleStart for
// the first. A fixed encoding shared with the server, not a secret.
inline constexpr std::uint8_t kScrambleStart = 0x5C;
inline constexpr std::uint8_t kScrambleXor = 0xA7;
inline constexpr std::uint8_t kScrambleAdd = 0x31;

}  // namespace kx::tefsock32
