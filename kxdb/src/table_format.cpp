/*
 * Turns a table's field list into the bytes that start its file, and reads such bytes back into a
 * layout. Both directions use the same checksum and the same field widths. Field offsets come from
 * the widths alone, so a change to width moves the fields of existing tables and makes their
 * stored record length fail the check on decoding.
 */
#include "table_format.h"

#include <cstring>

#include "bytes.h"

namespace kx::kxdb {

namespace {
constexpr char kSignature[] = "Arquivo OSTRANA DataBase 1.00";
constexpr std::uint16_t kChecksumSeed = 98;
}  // namespace

Field Field::decode(const std::uint8_t* bytes) {
  Field field;
  std::memcpy(field.raw.data(), bytes, kFieldSize);
  // A 15-character name fills its place with no NUL after it, so the scan stops there; the type
  // follows at byte 15.
  std::size_t nameLength = 0;
  while (nameLength < 15 && bytes[nameLength] != 0) ++nameLength;
  field.name.assign(reinterpret_cast<const char*>(bytes), nameLength);
  field.type = getU16(bytes + 15);
  field.length = getU16(bytes + 17);
  field.decimals = getU16(bytes + 19);
  return field;
}

std::uint16_t Field::width() const {
  switch (type) {
    case 1:
    case 11:
      return 1;
    case 2:
    case 3:
      return 2;
    case 4:
    case 5:
    case 6:
      return 4;
    case 7:
      return 8;
    case 8:
    case 9:
      return 6;
    default:
      return length;
  }
}

// For widths 2, 4 and 10 the offsets are 0, 2 and 6. With n at the field count the answer is the
// whole record, 16, which decodeTableStart compares with the stored length.
std::size_t TableLayout::fieldOffset(std::size_t n) const {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < n && i < fields.size(); ++i) offset += fields[i].width();
  return offset;
}

std::uint16_t tableChecksum(const std::uint8_t* header, const std::uint8_t* countAndFields,
                            std::size_t countAndFieldsSize) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < kHeaderSize; ++i) {
    // Bytes 40 and 41 hold the checksum itself, so the seed stands in for them and the result does
    // not depend on what is stored there.
    if (i == 40) {
      sum ^= static_cast<std::uint8_t>(kChecksumSeed);
    } else if (i == 41) {
      sum ^= static_cast<std::uint8_t>(kChecksumSeed >> 8);
    } else {
      sum ^= header[i];
    }
  }
  for (std::size_t i = 0; i < countAndFieldsSize; ++i) sum ^= countAndFields[i];
  return sum;
}

std::vector<std::uint8_t> encodeTableStart(const std::vector<Field>& fields) {
  const std::size_t count = fields.size();
  std::vector<std::uint8_t> bytes(kFieldsStart + kFieldSize * count, 0);
  std::memcpy(bytes.data(), kSignature, sizeof kSignature - 1);
  bytes[29] = 0x1A;
  bytes[47] = 0x01;
  std::uint32_t recordLength = 0;
  for (const Field& field : fields) recordLength += field.width();
  putU16(bytes.data() + 42, static_cast<std::uint16_t>(recordLength));
  // Two fields put the first record at 54 + 2 * 21 = 96.
  putU16(bytes.data() + 44, static_cast<std::uint16_t>(kFieldsStart + kFieldSize * count));
  putU16(bytes.data() + 52, static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(bytes.data() + kFieldsStart + kFieldSize * i, fields[i].raw.data(), kFieldSize);
  }
  putU16(bytes.data() + 40,
         tableChecksum(bytes.data(), bytes.data() + kHeaderSize, bytes.size() - kHeaderSize));
  return bytes;
}

int decodeTableStart(const std::uint8_t* header, std::uint16_t fieldCount,
                     const std::uint8_t* fields, TableLayout* layout) {
  std::uint8_t count[2];
  putU16(count, fieldCount);
  std::uint8_t sum = static_cast<std::uint8_t>(tableChecksum(header, count, 2));
  // XOR gives the same sum in any order, so the descriptors can be folded in after the header and
  // count.
  for (std::size_t i = 0; i < kFieldSize * fieldCount; ++i) sum ^= fields[i];
  if (getU16(header + 40) != sum) return -4;
  // Filled apart and moved out at the end, so a refused start leaves the caller's layout as it
  // was.
  TableLayout decoded;
  decoded.recordLength = getU16(header + 42);
  decoded.dataOffset = getU16(header + 44);
  for (std::size_t i = 0; i < fieldCount; ++i) {
    decoded.fields.push_back(Field::decode(fields + kFieldSize * i));
  }
  // A start without fields cannot pass: its widths add up to 0, and 0 is refused here.
  if (decoded.recordLength == 0) return -4;
  // A record is its fields back to back. A length short of them would have
  // key builds run past the record; a longer one would have every read copy
  // more than callers, who size their buffers from the fields, made room for.
  // Records inside the descriptors would be overwritten by inserts.
  if (decoded.fieldOffset(fieldCount) != decoded.recordLength) return -4;
  if (decoded.dataOffset < kFieldsStart + kFieldSize * fieldCount) return -4;
  *layout = std::move(decoded);
  return 0;
}

}  // namespace kx::kxdb
