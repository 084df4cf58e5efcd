// The records clientstd exchanges with the front-end: the customer lookup's
// output and one statement entry, written byte by byte at their offsets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kx::data {

namespace regcliente {
inline constexpr std::size_t kSize = 328;
inline constexpr std::size_t kRecord = 4;         // the customer record from its field 1 on
inline constexpr std::size_t kRecordBytes = 314;  // up to SENHA and the buffer's closing zero
inline constexpr std::size_t kBalance = 320;      // double
}  // namespace regcliente

namespace regextrato {
inline constexpr std::size_t kSize = 66;
inline constexpr std::size_t kCustomer = 4;  // char[9]
inline constexpr std::size_t kEntry = 13;    // int32, from 1
inline constexpr std::size_t kOperation = 17;
inline constexpr std::size_t kEntryAgain = 18;
inline constexpr std::size_t kBalance = 22;
inline constexpr std::size_t kValue = 30;
inline constexpr std::size_t kDateTime = 38;  // char[15]
inline constexpr std::size_t kCoupon = 53;
inline constexpr std::size_t kOperator = 57;  // char[9]
}  // namespace regextrato

template <typename T>
T getAt(const void* base, std::size_t offset) {
  T value{};
  std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
  return value;
}

template <typename T>
void putAt(void* base, std::size_t offset, T value) {
  std::memcpy(static_cast<std::uint8_t*>(base) + offset, &value, sizeof value);
}

// Copies at most `width` - 1 characters of `text` (up to its NUL) into a
// field of `width` bytes and zero-fills the rest of it.
inline void putText(void* base, std::size_t offset, std::size_t width, const char* text,
                    std::size_t textRoom) {
  auto* out = static_cast<char*>(base) + offset;
  std::memset(out, 0, width);
  if (text != nullptr)
    std::memcpy(out, text, strnlen(text, textRoom < width ? textRoom : width - 1));
}

}  // namespace kx::data
