// The index file: a 44-byte header, the root page, the free-list head and the
// tree's height; every other page of 1024 bytes lies at its address + 44.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "bytes.h"

namespace kx::kxdb {

inline constexpr std::uint32_t kIndexHeaderSize = 44;
inline constexpr std::uint32_t kPageSize = 1024;
inline constexpr std::uint32_t kEntryArea = 1014;
inline constexpr std::uint32_t kPageHeader = 10;
inline constexpr std::uint32_t kRootAreaSize = kPageSize + 4 + 2;
inline constexpr std::uint32_t kNewIndexSize = kIndexHeaderSize + kRootAreaSize;  // 1074
inline constexpr std::uint16_t kIndexMagic = 98;
inline constexpr std::int32_t kNoPage = -1;
inline constexpr std::int32_t kFreedPage = -2;
// Half a page's entry area: a page below it is joined with a neighbour.
inline constexpr std::uint32_t kMinUsed = 507;

using PageBytes = std::array<std::uint8_t, kPageSize>;

std::array<std::uint8_t, kIndexHeaderSize> encodeIndexHeader();
bool indexHeaderValid(const std::uint8_t* header);

// Field access on a page image.
inline std::uint32_t pageAddress(const std::uint8_t* p) { return getU32(p); }
inline std::int16_t pageUsed(const std::uint8_t* p) { return getI16(p + 4); }
inline std::int32_t pageLeft(const std::uint8_t* p) { return getI32(p + 6); }
inline void setPageAddress(std::uint8_t* p, std::uint32_t v) { putU32(p, v); }
inline void setPageUsed(std::uint8_t* p, std::uint32_t v) {
  putI16(p + 4, static_cast<std::int16_t>(v));
}
inline void setPageLeft(std::uint8_t* p, std::int32_t v) { putI32(p + 6, v); }
inline std::uint8_t* entryAt(std::uint8_t* p, std::uint32_t offset) {
  return p + kPageHeader + offset;
}
inline const std::uint8_t* entryAt(const std::uint8_t* p, std::uint32_t offset) {
  return p + kPageHeader + offset;
}
inline std::uint32_t entryRecord(const std::uint8_t* e) { return getU32(e); }
inline std::int32_t entryChild(const std::uint8_t* e) { return getI32(e + 4); }
inline void setEntryChild(std::uint8_t* e, std::int32_t v) { putI32(e + 4, v); }

}  // namespace kx::kxdb
