#include "line_fields.h"

#include <cstdio>
#include <cstring>

#include "kx/kxaux/numbers.h"
#include "kx/oplog/record_fields.h"

namespace kx::oplog {
namespace {

constexpr std::size_t kNumberArea = 80;
constexpr std::size_t kFieldArea = 256;  // the widest field a row can name

// A front-end text byte that would end or split a line in the day file (a
// line ends at CR or at the record end byte 0x01) is written as a blank.
char safeTextByte(char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

// The part of `text` a field of `width` shows.
std::string_view shown(std::string_view text, std::size_t width, TextEnd keep) {
  if (text.size() <= width) return text;
  return keep == TextEnd::kLast ? text.substr(text.size() - width) : text.substr(0, width);
}

void copyText(char* out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = safeTextByte(text[i]);
}

// DDMMYY as YYYYMMDD; anything else (short, not digits, day "00") leaves the zeros.
void writeDateText(char* out, std::string_view text) {
  if (text.size() < 6) return;
  for (std::size_t i = 0; i < 6; ++i) {
    if (!isDigit(text[i])) return;
  }
  if (text[0] == '0' && text[1] == '0') return;
  const bool thisCentury = (text[4] - '0') * 10 + (text[5] - '0') < 80;
  out[0] = thisCentury ? '2' : '1';
  out[1] = thisCentury ? '0' : '9';
  out[2] = text[4];
  out[3] = text[5];
  out[4] = text[2];
  out[5] = text[3];
  out[6] = text[0];
  out[7] = text[1];
}

std::uint32_t fullYear(std::uint32_t year) {
  if (year < 80) return year + 2000;
  if (year < 1900) return year + 1900;
  return year;
}

// Writes one field into `out` (its `width` positions).
void writeField(char* out, const Field& field, const FieldSource& source) {
  const std::size_t width = field.width;
  const REGLOG& record = source.record;
  const bool blankFilled = field.kind == FieldKind::kLeft || (field.kind == FieldKind::kBlankLeft &&
                                                              !source.text(field.offset).empty());
  std::memset(out, blankFilled ? ' ' : '0', width);
  switch (field.kind) {
    case FieldKind::kNumber:
      writeNumber(out, static_cast<std::uint32_t>(recordInt(record, field.offset)), width);
      break;
    case FieldKind::kAmount:
      writeAmount(out, recordDouble(record, field.offset), width);
      break;
    case FieldKind::kRight: {
      const std::string_view text = shown(source.text(field.offset), width, source.keep);
      copyText(out + (width - text.size()), text);
      break;
    }
    case FieldKind::kLeft:
    case FieldKind::kZeroLeft:
    case FieldKind::kBlankLeft:
      copyText(out, shown(source.text(field.offset), width, source.keep));
      break;
    case FieldKind::kChar: {
      const std::string_view text = source.text(field.offset);
      out[0] = safeTextByte(text.empty() ? '\0' : text[0]);
      break;
    }
    case FieldKind::kDigit: {
      const std::string_view text = source.text(field.offset);
      const char first = text.empty() ? ' ' : safeTextByte(text[0]);
      if (isDigit(first)) {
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
    case FieldKind::kDateText:
      writeDateText(out, source.text(field.offset));
      break;
    case FieldKind::kYear:
      writeNumber(out, fullYear(static_cast<std::uint32_t>(recordInt(record, field.offset))),
                  width);
      break;
    case FieldKind::kCounter:
      writeNumber(out, source.counter, width);
      break;
  }
}

}  // namespace

std::string_view FieldSource::text(std::size_t offset) const {
  return offset == replacedOffset && replacedOffset != 0 ? replacement : recordText(record, offset);
}

void writeFields(char* line, std::size_t length, std::span<const Field> fields,
                 const FieldSource& source) {
  for (const Field& field : fields) {
    if (field.position >= length) continue;
    char area[kFieldArea];
    writeField(area, field, source);
    const std::size_t room = length - field.position;
    std::memcpy(line + field.position, area, field.width < room ? field.width : room);
  }
}

std::string_view internalCodeText(const REGLOG& record, char* out) {
  const std::int32_t code = recordInt(record, 192);
  if (code == 0) return {};
  const int n =
      std::snprintf(out, 16, "%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
  return std::string_view(out, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace kx::oplog
