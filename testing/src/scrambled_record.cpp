/*
 * Turns one scrambled record back into its line of text. unscrambledRecord() takes the key and
 * check bytes from the three-byte header, unscrambledBody() undoes escapes and scrambling,
 * expanded() unpacks runs, and the check byte is then compared with the finished line. The first
 * step that fails returns nothing and leaves its reason in error.
 */
#include "scrambled_record.h"

#include <cstdint>

namespace kx::testing::detail {
namespace {

// Bytes a record's body never carries as they are.
bool reserved(std::uint8_t b) {
  return b == 0x00 || b == 0x01 || b == 0x0A || b == 0x0D || b == 0x1A || b == 0x1B || b == 0xFE ||
         b == 0xFF;
}

std::string where(std::size_t offset) { return " at byte " + std::to_string(offset); }

// The body with its escapes undone and its scrambling removed.
std::optional<std::string> unscrambledBody(std::string_view record, std::uint8_t key,
                                           std::uint8_t check, std::string* error) {
  std::string out;
  std::uint8_t v = 0xA5;
  for (std::size_t i = 3; i < record.size(); ++i) {
    auto s = static_cast<std::uint8_t>(record[i]);
    if (s == 0x1B) {
      if (i + 1 == record.size()) {
        *error = "escape byte at the end of a record";
        return std::nullopt;
      }
      // The subtraction wraps: after the escape byte, 0x4A stands for 0x0A and 0x3F for 0xFF.
      s = static_cast<std::uint8_t>(static_cast<std::uint8_t>(record[++i]) - 0x40);
      if (!reserved(s)) {
        *error = "escape of a byte that needs none" + where(i - 1);
        return std::nullopt;
      }
    } else if (reserved(s)) {
      *error = "unescaped reserved byte" + where(i);
      return std::nullopt;
    }
    // The offsets come off before the XOR, modulo 256. With key 0x20, check 0x41 and the first
    // mask 0xA5, 0x45 gives 0xE4 and then 0x41, 'A'.
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(s - key - check) ^ v));
    // The mask steps once per decoded byte, so an escaped pair counts as one: 0xA5 is followed by
    // 0x76.
    v = static_cast<std::uint8_t>(v * 5 + 0x3D);
  }
  return out;
}

std::optional<std::string> expanded(const std::string& packed, std::string* error) {
  std::string out;
  std::size_t i = 0;
  while (i < packed.size()) {
    const auto code = static_cast<std::uint8_t>(packed[i]);
    // 0x1D and a count stand for that many '0's; 0x1E, a count and a character repeat the
    // character. So 0x1D 0x05 gives "00000" and 0x1E 0x03 'A' gives "AAA".
    const std::size_t codeLength = code == 0x1D ? 2 : code == 0x1E ? 3 : 1;
    if (codeLength == 1) {
      out.push_back(packed[i++]);
      continue;
    }
    // Checked before the count and character are read, which could otherwise lie past the end.
    if (packed.size() - i < codeLength) {
      *error = "run code cut short";
      return std::nullopt;
    }
    const auto count = static_cast<std::uint8_t>(packed[i + 1]);
    if (count == 0) {
      *error = "empty run";
      return std::nullopt;
    }
    out.append(count, code == 0x1D ? '0' : packed[i + 2]);
    i += codeLength;
  }
  return out;
}

}  // namespace

std::optional<std::string> unscrambledRecord(std::string_view record, std::string* error) {
  if (record.size() < 3) {
    *error = "record header cut short";
    return std::nullopt;
  }
  const auto key = static_cast<std::uint8_t>(record[1]);
  const auto check = static_cast<std::uint8_t>(record[2]);
  if (key < 0x20 || check < 0x20 || check > 0x7E) {
    *error = "key or check byte out of range";
    return std::nullopt;
  }
  const std::optional<std::string> body = unscrambledBody(record, key, check, error);
  if (!body) return std::nullopt;
  std::optional<std::string> line = expanded(*body, error);
  if (!line) return std::nullopt;
  std::uint8_t x = 0;
  for (const char c : *line) x ^= static_cast<std::uint8_t>(c);
  // The sum lies between 0x20 and 0x7E, the range accepted above. For "AB" the XOR is 0x03 and the
  // check 0x23; an empty line has 0x20.
  if (0x20 + x % 0x5F != check) {
    *error = "check byte does not match the line";
    return std::nullopt;
  }
  return line;
}

}  // namespace kx::testing::detail
