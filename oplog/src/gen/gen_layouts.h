// oploggen's record layout: 83-character lines (89 with the line counter),
// the record types renumbered by a fixed map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "line_fields.h"

namespace kx::oplog::genlog {

inline constexpr std::size_t kLineLength = 83;
inline constexpr std::size_t kCountedLineLength = 89;

// One line of a record: the type it is written with and its fields.
struct GenLine {
  std::int32_t type;
  std::span<const Field> fields;
};

// What a given record type becomes: `written` 0 for a type outside the map;
// a type in the map with no lines writes nothing but keeps its number.
struct GenEntry {
  std::int32_t written = 0;
  std::span<const GenLine> lines;
};

std::span<const Field> headerFields();
// The line counter, after the fields.
std::span<const Field> counterFields();
GenEntry entryOf(std::int32_t given);

}  // namespace kx::oplog::genlog
