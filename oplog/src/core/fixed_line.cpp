#include "fixed_line.h"

#include <cstring>

#include "kx/oplog/record_fields.h"

namespace kx::oplog {
namespace {

constexpr std::size_t kLongestLine = 254;  // the widest fixed line, CR LF left out

}  // namespace

bool appendFixedLine(const FixedLine& shape, std::span<const Field> fields,
                     const FieldSource& source, AppendBuffer& out) {
  if (shape.length > kLongestLine) return false;
  char line[kLongestLine + 2];
  std::memset(line, '0', shape.length);
  writeFields(line, shape.length, shape.header, source);
  writeFields(line, shape.length, fields, source);
  writeFields(line, shape.length, shape.trailer, source);
  line[shape.length] = '\r';
  line[shape.length + 1] = '\n';
  return out.append(line, shape.length + 2);
}

REGDATA regdataWorkingDate(const std::uint8_t* b) {
  REGDATA d{};
  d.year = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  d.month = b[2];
  d.day = b[3];
  if (loadLe32(b) == 0 || d.day == 0) return REGDATA{};
  return d;
}

}  // namespace kx::oplog
