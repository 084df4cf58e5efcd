// oplogstd's line: a 28-character header and the fields of the record's
// type, ended by CR LF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/kxaux/dates.h"
#include "kx/oplog/log_records.h"
#include "line_fields.h"

namespace kx::oplog::stdlog {

inline constexpr std::size_t kLineBuffer = 1024;

using kx::oplog::Field;
using kx::oplog::FieldKind;
using kx::oplog::Layout;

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
