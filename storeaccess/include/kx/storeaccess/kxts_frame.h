// The store server's wire format: the 16-byte frame header, its check byte,
// the chained byte scramble and the command numbers. Shared by the client and
// by any peer that speaks the protocol (the test kit's loopback server).
//
// The protocol has no authentication and no encryption: the scramble only
// hides bytes from a casual look.
#pragma once
#include <cstddef>
#include <cstdint>

enum : std::uint16_t {
  RFCMD_HELLO = 1,
  RFCMD_BYE = 2,
  RFCMD_OPEN = 3,
  RFCMD_CLOSE = 4,
  RFCMD_READ = 5,
  RFCMD_WRITE = 6,
  RFCMD_SEEK = 7,
  RFCMD_TELL = 8,
  RFCMD_SIZE = 9,
  RFCMD_TRUNCATE = 10,
  RFCMD_FLUSH = 11,
  RFCMD_DELETE = 12,
  RFCMD_RENAME = 13,
  RFCMD_GETTIME = 14,
  RFCMD_SETTIME = 15,
  RFCMD_COPY = 16,
  RFCMD_MKDIR = 17,
  RFCMD_RMDIR = 18,
  RFCMD_FINDFIRST = 19,
  RFCMD_FINDNEXT = 20,
  RFCMD_FINDCLOSE = 21,
  RFCMD_EXISTS = 22,
  RFCMD_PROFGET = 23,
  RFCMD_PROFPUT = 24,
};

// The frame header, decoded. On the wire (little-endian): Seed 0-1, crc 2,
// Reserved 3-4, CabLen 5, DataLen 6-9, NID 10-11, Command 12-13, Status 14-15.
struct TSCAB {
  std::uint16_t Seed = 0;
  std::uint8_t crc = 0;
  std::uint16_t Reserved = 0;
  std::uint8_t CabLen = 0;
  std::int32_t DataLen = 0;
  std::uint16_t NID = 0;
  std::uint16_t Command = 0;
  std::uint16_t Status = 0;
};

inline constexpr std::size_t kTscabSize = 16;
// Client room of a find batch and the most entries it takes per batch.
inline constexpr std::size_t kFindBatchRoom = 31926;
inline constexpr std::uint16_t kFindBatchEntries = 202;
inline constexpr std::size_t kFindEntrySize = 158;
inline constexpr std::size_t kFindBatchHead = 9;

void TscabEncode(const TSCAB& header, std::uint8_t out[kTscabSize]);
TSCAB TscabDecode(const std::uint8_t in[kTscabSize]);

// The check byte of an encoded, clear header: bytes 3 to 15 (byte 2 left out).
std::uint8_t FrameCheckByte(const std::uint8_t header[kTscabSize]);

// Scrambles (unscrambles) bytes in place as one chain started from `chain`'s
// low byte; returns the chain value that the next block continues from.
std::uint16_t FrameScramble(std::uint8_t* bytes, std::size_t length, std::uint16_t chain);
std::uint16_t FrameUnscramble(std::uint8_t* bytes, std::size_t length, std::uint16_t chain);

// The seed of a scrambled request from a tick count: its low byte, never 0.
std::uint16_t FrameSeedFromTick(std::uint32_t tick);

// Little-endian helpers for payloads.
inline void PutInt32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
}
inline void PutUint16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::int32_t GetInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}
inline std::uint16_t GetUint16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
