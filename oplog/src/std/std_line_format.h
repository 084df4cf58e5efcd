// oplogstd's line: a 28-character header and the fields of the record's
// type, ended by CR LF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/kxaux/dates.h"
#include "kx/oplog/log_records.h"

namespace kx::oplog::stdlog {

inline constexpr std::size_t kLineBuffer = 1024;

enum class FieldKind : std::uint8_t {
  kNumber,  // N: integer, unsigned, zero-padded (a longer number keeps its first digits)
  kAmount,  // D: double, 2 implied decimals, zero-padded, '-' first when negative
  kRight,   // R: text right-aligned, zero-filled (a longer text keeps its first characters)
  kLeft,    // L: text left-aligned, blank-filled (a longer text keeps its first characters)
  kDigit,   // X: '0' and a leading digit, or the leading character and a blank
  kHex,     // H: one character, 0-9 then 'A' onwards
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

// The fields every line starts with.
std::span<const Field> headerFields();
// The layout of a record type; length 0 for a type that writes no line.
Layout layoutOf(std::int32_t type);

struct LineOptions {
  bool internalCode = false;  // UsaCodigoInterno
  REGDATA today{};            // for the adjustments of type 4
};

// Builds the line of `record` into `line` (kLineBuffer bytes), CR LF
// included, after the adjustments that change the caller's record. Returns
// its length, or 0 (record untouched) for a type without a line.
std::size_t buildLine(REGLOG& record, const LineOptions& options, char* line);

}  // namespace kx::oplog::stdlog
