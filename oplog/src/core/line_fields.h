// The fields of a log line, driven by tables of rows {position, width, kind,
// record offset}: every log layout is written through these, each module
// with its own tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kx/oplog/log_records.h"

namespace kx::oplog {

enum class FieldKind : std::uint8_t {
  kNumber,     // N: integer, unsigned, zero-padded (a longer number keeps its first digits)
  kAmount,     // D: double, 2 implied decimals, zero-padded, '-' first when negative
  kRight,      // R: text right-aligned, zero-filled
  kLeft,       // L: text left-aligned, blank-filled
  kZeroLeft,   // Z: text left-aligned, zero-filled
  kBlankLeft,  // B: a non-empty text left-aligned, blank-filled; empty leaves the zeros
  kChar,       // C: the text's first character
  kDigit,      // X: '0' and a leading digit, or the leading character and a blank
  kHex,        // H: one character, 0-9 then 'A' onwards
  kDateText,   // Y8: a DDMMYY text as YYYYMMDD
  kYear,       // Y4: a year as four digits (two-digit years widened)
  kCounter,    // the line's counter (not from the record)
};

struct Field {
  std::uint16_t position;
  std::uint8_t width;
  FieldKind kind;
  std::uint16_t offset;  // into the REGLOG
};

struct Layout {
  std::size_t length;  // without CR LF
  std::span<const Field> fields;
};

// Which characters a text longer than its field keeps.
enum class TextEnd : std::uint8_t { kFirst, kLast };

// What the fields of one line read: the record, with the text at one offset
// replaced for this line only, and the line's counter.
struct FieldSource {
  const REGLOG& record;
  TextEnd keep = TextEnd::kFirst;
  std::uint32_t counter = 0;
  std::size_t replacedOffset = 0;  // 0: none (offset 0 is never a text)
  std::string_view replacement{};

  std::string_view text(std::size_t offset) const;
};

// Writes `fields` in order into `line`, whose length is `length`: a field
// that reaches past the line keeps only what fits.
void writeFields(char* line, std::size_t length, std::span<const Field> fields,
                 const FieldSource& source);

// The internal product code (the integer at 192) as the text that stands for
// the sale code at 61, into `out` (16 bytes); empty when the code is 0.
std::string_view internalCodeText(const REGLOG& record, char* out);

}  // namespace kx::oplog
