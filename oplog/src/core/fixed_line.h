// Lines of one fixed length, first filled with '0' over the whole length:
// a header, the type's fields and a trailer, each in table order (a later
// field overwrites an earlier one), then CR LF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/kxaux/dates.h"
#include "line_fields.h"
#include "log_format.h"

namespace kx::oplog {

struct FixedLine {
  std::size_t length;  // without CR LF
  std::span<const Field> header;
  std::span<const Field> trailer;  // written after the fields
};

// Appends the line to `out`; false when it does not fit.
bool appendFixedLine(const FixedLine& shape, std::span<const Field> fields,
                     const FieldSource& source, AppendBuffer& out);

// The working date of an open block whose four date bytes (offset 16) are a
// REGDATA: a zero value, or day 0, means today (year 0).
REGDATA regdataWorkingDate(const std::uint8_t* dateBytes);

}  // namespace kx::oplog
