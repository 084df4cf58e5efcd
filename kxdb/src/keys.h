// Index keys: how a field's value becomes a key, how two keys order, and
// which keys count as empty.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::kxdb {

inline constexpr std::size_t kMaxKeyLength = 256;

// The indexed field's type and key length.
struct KeyField {
  std::uint16_t type = 0;
  std::uint16_t length = 0;  // the field's width
};

// Copies a caller's value into a key of `field.length` bytes: texts up to
// their NUL, filled with NULs; the other types their width.
void buildKey(const KeyField& field, const void* value, std::uint8_t* key);

// The keys' order; texts compare within the key length.
int compareKeys(const KeyField& field, const std::uint8_t* a, const std::uint8_t* b);

// A key that an index without equal keys neither stores nor removes.
bool isEmptyKey(const KeyField& field, const std::uint8_t* key);

// A numeric-text value made fit for its key: leading zeros before a digit 1
// to 9 are removed in place. False when a character is not a digit.
bool normalizeNumericText(std::uint8_t* text, std::size_t width);

}  // namespace kx::kxdb
