// oplogbo's record layout: 100-character lines with a four-digit year and a
// line counter in the header, its own type map, and bar-code variants of
// the sale lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "line_fields.h"

namespace kx::oplog::bolog {

inline constexpr std::size_t kLineLength = 100;

// One line of a record: the type it is written with and its fields.
struct BoLine {
  std::int32_t type;
  std::span<const Field> fields;
};

// A record type's lines; empty for a type that writes nothing.
std::span<const BoLine> linesOf(std::int32_t given, bool barcodes);
std::span<const Field> headerFields();

}  // namespace kx::oplog::bolog
