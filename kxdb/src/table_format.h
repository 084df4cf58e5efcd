// The table file: a 52-byte header, the field count, the 21-byte field
// descriptors, then the records back to back. No record count is stored: it
// follows from the file size.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::kxdb {

inline constexpr std::size_t kHeaderSize = 52;
inline constexpr std::size_t kFieldSize = 21;
inline constexpr std::size_t kFieldsStart = 54;  // header and field count

// One field descriptor, decoded; `raw` keeps the stored bytes.
struct Field {
  std::array<std::uint8_t, kFieldSize> raw{};
  std::string name;
  std::uint16_t type = 0;
  std::uint16_t length = 0;
  std::uint16_t decimals = 0;

  static Field decode(const std::uint8_t* bytes);
  // Bytes the field takes in a record: fixed by the type, the descriptor's
  // length for the text types and for types the library does not know.
  std::uint16_t width() const;
};

// The table's shape as the header gives it.
struct TableLayout {
  std::uint16_t recordLength = 0;
  std::uint16_t dataOffset = 0;
  std::vector<Field> fields;

  // Offset of field `n` in a record.
  std::size_t fieldOffset(std::size_t n) const;
};

// The header's checksum: the XOR of the header (bytes 40 and 41 taken as
// 98), the field count and every descriptor byte.
std::uint16_t tableChecksum(const std::uint8_t* header, const std::uint8_t* countAndFields,
                            std::size_t countAndFieldsSize);

// The complete start of a new table file, up to the first record.
std::vector<std::uint8_t> encodeTableStart(const std::vector<Field>& fields);

// Reads a table file's start (header, count and descriptors). Answers 0 and
// the layout, or -4 for a start that cannot describe a table: a wrong
// checksum, a record length of 0 or other than its fields add up to, or records
// that would begin inside the descriptors.
int decodeTableStart(const std::uint8_t* header, std::uint16_t fieldCount,
                     const std::uint8_t* fields, TableLayout* layout);

}  // namespace kx::kxdb
