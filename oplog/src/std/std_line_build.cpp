// Building one oplogstd line from a record.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "kx/kxaux/numbers.h"
#include "kx/oplog/record_fields.h"
#include "std_line_format.h"

namespace kx::oplog::stdlog {
namespace {

constexpr std::size_t kTextSlot = 17;  // the front-end's short text fields (61, 78, 95, 112)
constexpr std::size_t kNumberArea = 80;

// A front-end text byte that would end or split a line in the day file (a
// line ends at CR or at the record end byte 0x01) is written as a blank.
char safeTextByte(char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; }

// The text a field reads: the record's, or for one offset a replacement.
struct TextSource {
  const REGLOG& record;
  std::size_t replacedOffset = 0;  // 0: none (offset 0 is never a text)
  std::string_view replacement{};

  std::string_view at(std::size_t offset) const {
    return offset == replacedOffset && replacedOffset != 0 ? replacement
                                                           : recordText(record, offset);
  }
};

void writeNumber(char* out, std::uint32_t value, std::size_t width) {
  char digits[kNumberArea];
  KXAUX_LongParaStrZero(digits, value, static_cast<std::int32_t>(width));
  std::memcpy(out, digits, width);
}

void writeAmount(char* out, double value, std::size_t width) {
  char digits[kNumberArea];
  KXAUX_DoubleParaStrZero(digits, value, static_cast<std::int32_t>(width), 2);
  std::memcpy(out, digits, width);
}

void writeField(char* line, const Field& field, const TextSource& texts) {
  char* out = line + field.position;
  const std::size_t width = field.width;
  const REGLOG& record = texts.record;
  std::memset(out, field.kind == FieldKind::kLeft ? ' ' : '0', width);
  switch (field.kind) {
    case FieldKind::kNumber:
      writeNumber(out, static_cast<std::uint32_t>(recordInt(record, field.offset)), width);
      break;
    case FieldKind::kAmount:
      writeAmount(out, recordDouble(record, field.offset), width);
      break;
    case FieldKind::kRight: {
      const std::string_view text = texts.at(field.offset);
      const std::size_t n = text.size() < width ? text.size() : width;
      char* to = out + (width - n);
      for (std::size_t i = 0; i < n; ++i) to[i] = safeTextByte(text[i]);
      break;
    }
    case FieldKind::kLeft: {
      const std::string_view text = texts.at(field.offset);
      const std::size_t n = text.size() < width ? text.size() : width;
      for (std::size_t i = 0; i < n; ++i) out[i] = safeTextByte(text[i]);
      break;
    }
    case FieldKind::kDigit: {
      const std::string_view text = texts.at(field.offset);
      const char first = text.empty() ? ' ' : safeTextByte(text[0]);
      if (first >= '0' && first <= '9') {
        out[0] = '0';
        out[1] = first;
      } else {
        out[0] = first;
        out[1] = ' ';
      }
      break;
    }
    case FieldKind::kHex: {
      const std::int64_t value = recordInt(record, field.offset);
      const auto c = static_cast<std::uint8_t>(value < 10 ? '0' + value : 'A' + (value - 10));
      out[0] = c < 0x20 ? '0' : static_cast<char>(c);
      break;
    }
  }
}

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

  TextSource texts{record};
  char internalCode[16];
  if ((type == 9 || type == 34) && options.internalCode) {
    const std::int32_t code = recordInt(record, 192);
    if (code != 0) {
      const int n = std::snprintf(internalCode, sizeof internalCode, "%lu",
                                  static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
      texts.replacedOffset = 61;
      texts.replacement = std::string_view(internalCode, static_cast<std::size_t>(n));
    }
  }

  std::memset(line, 0, kLineBuffer);
  for (const Field& field : headerFields()) writeField(line, field, texts);
  for (const Field& field : layout.fields) writeField(line, field, texts);
  line[layout.length] = '\r';
  line[layout.length + 1] = '\n';
  return layout.length + 2;
}

}  // namespace kx::oplog::stdlog
