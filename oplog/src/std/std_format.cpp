#include "std_format.h"

#include "day_dates.h"
#include "kx/oplog/record_fields.h"
#include "kx/platform/clock.h"

namespace kx::oplog::stdlog {

// The year is the low 16 bits of the 32-bit value at the block's offset 16;
// a zero value means today.
REGDATA StdFormat::workingDate(const std::uint8_t* b) const {
  if (loadLe32(b) == 0) return REGDATA{};
  REGDATA d{};
  d.year = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  d.month = b[4];
  d.day = b[5];
  return d;
}

FormatResult StdFormat::format(REGLOG& record, std::uint32_t, AppendBuffer& out) {
  LineOptions options;
  options.internalCode = settings_.on(kInternalCode);
  options.today = today();
  const std::size_t length = buildLine(record, options, line_);
  if (length == 0) return FormatResult::kNoLine;
  if (!settings_.on(kScramble)) {
    return out.append(line_, length) ? FormatResult::kWritten : FormatResult::kFailed;
  }
  const std::size_t stored = encodeRecord(std::string_view(line_, length - 2),
                                          recordKey(kx::platform::tickCount()), codec_);
  const std::uint8_t recordEnd = kRecordEnd;
  if (stored == 0 || !out.append(codec_.record, stored) || !out.append(&recordEnd, 1)) {
    return FormatResult::kFailed;
  }
  return FormatResult::kWritten;
}

}  // namespace kx::oplog::stdlog
