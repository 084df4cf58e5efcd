// Building one oplogstd line from a record.
#include <cstring>
#include <string_view>

#include "kx/oplog/record_fields.h"
#include "std_line_format.h"

namespace kx::oplog::stdlog {
namespace {

constexpr std::size_t kTextSlot = 17;  // the front-end's short text fields (61, 78, 95, 112)

// The changes a record type makes to the caller's record before its line.
void adjust(REGLOG& record, const LineOptions& options) {
  switch (recordInt(record, 0)) {
    case 4:
      setRecordInt(record, 564, options.today.day);
      setRecordInt(record, 568, options.today.month);
      setRecordInt(record, 572, options.today.year % 100);
      break;
    case 7:
    case 33: {
      const std::string_view operatorText = recordText(record, 584);
      if (!operatorText.empty()) {
        // The slot at 78 has 17 bytes, its NUL included: the byte after it
        // is the next field's.
        char copy[kTextSlot];
        const std::size_t n =
            operatorText.size() < kTextSlot - 1 ? operatorText.size() : kTextSlot - 1;
        std::memcpy(copy, operatorText.data(), n);
        setRecordText(record, 78, std::string_view(copy, n), kTextSlot);
        setRecordInt(record, 568, 2);
      }
      break;
    }
    case 13:
      setRecordInt(record, 572, recordInt(record, 572) % 100);
      break;
    default:
      break;
  }
}

}  // namespace

std::size_t buildLine(REGLOG& record, const LineOptions& options, char* line) {
  const std::int32_t type = recordInt(record, 0);
  const Layout layout = layoutOf(type);
  if (layout.length == 0) return 0;
  adjust(record, options);

  FieldSource source{record};
  char internalCode[16];
  if ((type == 9 || type == 34) && options.internalCode) {
    source.replacement = internalCodeText(record, internalCode);
    if (!source.replacement.empty()) source.replacedOffset = 61;
  }

  std::memset(line, 0, kLineBuffer);
  writeFields(line, layout.length, headerFields(), source);
  writeFields(line, layout.length, layout.fields, source);
  line[layout.length] = '\r';
  line[layout.length + 1] = '\n';
  return layout.length + 2;
}

}  // namespace kx::oplog::stdlog
