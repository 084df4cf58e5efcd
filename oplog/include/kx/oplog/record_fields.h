// The fields of a REGLOG by byte offset, as the line layouts name them:
// signed 32-bit integers, 64-bit doubles and NUL-terminated texts, all
// little-endian and read byte by byte. A text is never read past the end of
// the record, even when the front-end left it without its NUL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kx/oplog/log_records.h"

namespace kx::oplog {

inline constexpr std::size_t kRecordSize = sizeof(REGLOG);

inline const std::uint8_t* recordBytes(const REGLOG& record) {
  return reinterpret_cast<const std::uint8_t*>(&record);
}
inline std::uint8_t* recordBytes(REGLOG& record) {
  return reinterpret_cast<std::uint8_t*>(&record);
}

// The little-endian 32-bit value at `b`.
inline std::uint32_t loadLe32(const std::uint8_t* b) {
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

inline std::int32_t recordInt(const REGLOG& record, std::size_t offset) {
  return static_cast<std::int32_t>(loadLe32(recordBytes(record) + offset));
}

inline void setRecordInt(REGLOG& record, std::size_t offset, std::int32_t value) {
  std::uint8_t* b = recordBytes(record) + offset;
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline double recordDouble(const REGLOG& record, std::size_t offset) {
  const std::uint8_t* b = recordBytes(record) + offset;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void setRecordDouble(REGLOG& record, std::size_t offset, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::uint8_t* b = recordBytes(record) + offset;
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The text at `offset`, up to its NUL or the end of the record.
inline std::string_view recordText(const REGLOG& record, std::size_t offset) {
  const char* text = reinterpret_cast<const char*>(recordBytes(record)) + offset;
  const std::size_t room = kRecordSize - offset;
  const void* nul = std::memchr(text, '\0', room);
  return {text,
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : room};
}

// Writes `text` and its NUL at `offset` into a slot of `slot` bytes,
// cutting the text to slot - 1 characters.
inline void setRecordText(REGLOG& record, std::size_t offset, std::string_view text,
                          std::size_t slot) {
  if (offset >= kRecordSize) return;
  if (slot > kRecordSize - offset) slot = kRecordSize - offset;
  if (slot == 0) return;
  const std::size_t n = text.size() < slot - 1 ? text.size() : slot - 1;
  char* out = reinterpret_cast<char*>(recordBytes(record)) + offset;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace kx::oplog
