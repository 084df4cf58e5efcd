// Little-endian field access for the table and index formats, byte by byte,
// so the files are the same on every target.
#pragma once
#include <cstdint>

namespace kx::kxdb {

inline std::uint16_t getU16(const std::uint8_t* p) {
  // Both bytes are promoted to int before the shift, so nothing is lost; bytes 34 12 (hex) give
  // 0x1234.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// The same 16 bits read as signed: bytes FE FF give 0xFFFE, which is -2.
inline std::int16_t getI16(const std::uint8_t* p) { return static_cast<std::int16_t>(getU16(p)); }
inline std::uint32_t getU32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before shifting, since a top byte of 0x80 or more shifted by
  // 24 as an int would run into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t getI32(const std::uint8_t* p) { return static_cast<std::int32_t>(getU32(p)); }

inline void putU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void putI32(std::uint8_t* p, std::int32_t v) { putU32(p, static_cast<std::uint32_t>(v)); }
inline void putI16(std::uint8_t* p, std::int16_t v) { putU16(p, static_cast<std::uint16_t>(v)); }

}  // namespace kx::kxdb
