#include "gen_format.h"

#include "fixed_line.h"
#include "gen_layouts.h"
#include "gen_settings.h"
#include "kx/oplog/record_fields.h"

namespace kx::oplog::genlog {
namespace {

// A counted line and its CR LF: the counter is the day file's size over this.
constexpr std::uint32_t kCountedLineStride = kCountedLineLength + 2;

}  // namespace

REGDATA GenFormat::workingDate(const std::uint8_t* dateBytes) const {
  return regdataWorkingDate(dateBytes);
}

FormatResult GenFormat::format(REGLOG& record, std::uint32_t fileSize, AppendBuffer& out) {
  const std::int32_t given = recordInt(record, 0);
  const GenEntry entry = entryOf(given);
  if (entry.written == 0) return FormatResult::kNoLine;
  if (entry.lines.empty()) {
    // Mapped but without fields: the caller sees the number it maps to.
    setRecordInt(record, 0, entry.written);
    return FormatResult::kNoLine;
  }

  // The lines are formed from a copy that holds each line's written type, so
  // the caller's record keeps the type it gave on every path.
  REGLOG work = record;
  const bool counted = settings_.on(kCounter);
  const FixedLine shape{counted ? kCountedLineLength : kLineLength, headerFields(),
                        counted ? counterFields() : std::span<const Field>{}};
  FieldSource source{work};
  char internalCode[16];
  if ((given == 9 || given == 34) && settings_.on(kInternalCode)) {
    source.replacement = internalCodeText(record, internalCode);
    if (!source.replacement.empty()) source.replacedOffset = 61;
  }
  source.counter = fileSize / kCountedLineStride + 1;
  for (const GenLine& line : entry.lines) {
    setRecordInt(work, 0, line.type);
    if (!appendFixedLine(shape, line.fields, source, out)) return FormatResult::kFailed;
    ++source.counter;
  }
  return FormatResult::kWritten;
}

}  // namespace kx::oplog::genlog
