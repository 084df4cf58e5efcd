/*
 * Splits the bytes of a log file into lines and describes a line for a person. Reading accepts
 * scrambled records, which it decodes, mixed with plain lines ended by CR LF, and keeps the byte
 * position at which each began. Describing takes the decoded text, prints the header from fixed
 * columns and then the fields that the layout of the record's type defines. Neither throws on
 * malformed text: reading stops with an error message, and describing gives back the text
 * unchanged.
 */
#include "kx/testing/day/log_lines.h"

#include <algorithm>
#include <array>

#include "kx/logrecord/record_codec.h"
#include "std_line_format.h"

namespace kx::testing::day {
namespace {

namespace stdlog = kx::oplog::stdlog;

// The work areas the log modules give the codec.
constexpr std::size_t kCodecRoom = 4096;

// "000120" becomes "120", while "0000" and an empty text both become empty, which marks the field
// as not set.
std::string withoutLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string() : std::string(digits.substr(first));
}

// Removes blanks at the end only; those at the start are kept. A text of nothing but blanks
// becomes empty.
std::string trimmed(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// A field's value for a person; empty when it holds nothing (zero, blanks).
std::string fieldValue(std::string_view raw, stdlog::FieldKind kind) {
  switch (kind) {
    case stdlog::FieldKind::kNumber:
    case stdlog::FieldKind::kRight:
    case stdlog::FieldKind::kZeroLeft:
    case stdlog::FieldKind::kYear:
    case stdlog::FieldKind::kCounter:
      return withoutLeadingZeros(raw);
    case stdlog::FieldKind::kAmount: {
      // The sign is taken off first, as it would stop the search for leading zeros. "-0000150"
      // leaves "150" and becomes "-1,50".
      const bool negative = !raw.empty() && raw[0] == '-';
      std::string digits = withoutLeadingZeros(negative ? raw.substr(1) : raw);
      if (digits.empty()) return "";
      while (digits.size() < 3) digits.insert(0, "0");
      // The last two digits are the decimals. The padding to three digits guarantees one before
      // the comma, so "00005" becomes "005" and then "0,05".
      return (negative ? "-" : "") + digits.substr(0, digits.size() - 2) + "," +
             digits.substr(digits.size() - 2);
    }
    case stdlog::FieldKind::kLeft:
    case stdlog::FieldKind::kBlankLeft:
    case stdlog::FieldKind::kChar:
    case stdlog::FieldKind::kDateText:
      return trimmed(raw);
    case stdlog::FieldKind::kDigit:
    case stdlog::FieldKind::kHex:
      // Only a lone "0" or "00" counts as unset. Other values keep their zeros, so "07" stays
      // "07".
      return raw == "00" || raw == "0" ? "" : trimmed(raw);
  }
  return std::string(raw);
}

}  // namespace

// Stops at the first malformed line. The lines read before it stay in the result, so a caller must
// look at error before relying on them as the whole file.
LogLines readLogLines(std::string_view bytes) {
  LogLines result;
  std::size_t at = 0;
  while (at < bytes.size()) {
    LogLine line;
    line.position = static_cast<std::uint32_t>(at);
    // The cast keeps the comparison unsigned, since a plain char may be signed and a high byte
    // would then be negative.
    if (static_cast<std::uint8_t>(bytes[at]) == kx::logrecord::kRecordStart) {
      const std::size_t end = bytes.find(static_cast<char>(kx::logrecord::kRecordEnd), at);
      if (end == std::string_view::npos) {
        result.error = "a scrambled line without its end at byte " + std::to_string(at);
        return result;
      }
      std::array<char, kCodecRoom> text{};
      std::array<std::uint8_t, kCodecRoom> scratch{};
      // The slice includes the start byte but not the end byte. The codec works in the two local
      // buffers, so the decoded text is copied into the line before they go out of scope.
      const auto length = kx::logrecord::decodeRecord(bytes.substr(at, end - at), text.data(),
                                                      scratch.data(), kCodecRoom);
      if (!length) {
        result.error = "a scrambled line that does not decode at byte " + std::to_string(at);
        return result;
      }
      // A record closes with two end bytes. The bounds test comes first so that a file cut after
      // the first one is reported and not read past its end.
      if (end + 1 >= bytes.size() ||
          static_cast<std::uint8_t>(bytes[end + 1]) != kx::logrecord::kRecordEnd) {
        result.error = "a scrambled line without its second end byte at byte " + std::to_string(at);
        return result;
      }
      line.scrambled = true;
      line.text.assign(text.data(), *length);
      at = end + 2;
    } else {
      const std::size_t end = bytes.find("\r\n", at);
      if (end == std::string_view::npos) {
        result.error = "a line without its CR LF at byte " + std::to_string(at);
        return result;
      }
      line.text = std::string(bytes.substr(at, end - at));
      // Skips CR and LF: a plain line of 10 characters at byte 0 puts the next one at byte 12.
      at = end + 2;
    }
    result.lines.push_back(std::move(line));
  }
  return result;
}

std::string describeLogLine(std::string_view text) {
  const auto header = stdlog::headerFields();
  // The header ends where its furthest field ends, so the maximum is taken and the fields need not
  // be sorted.
  std::size_t headerEnd = 0;
  for (const stdlog::Field& f : header) {
    headerEnd = std::max<std::size_t>(headerEnd, f.position + f.width);
  }
  // Guards the fixed slices below, as substr throws when its position lies beyond the end of the
  // text.
  if (text.size() < headerEnd) return std::string(text);
  const auto at = [&](std::size_t position, std::size_t width) {
    return text.substr(position, width);
  };
  std::string out = "type ";
  // The slices are adjacent columns, from 0 to 27. They are written out here and do not follow
  // headerFields(), so a change in the header's columns must be made in both.
  out.append(at(0, 2)).append(" | ").append(at(2, 6)).append("/").append(at(8, 4));
  out.append(" | register ").append(at(12, 3)).append("/").append(at(15, 3));
  out.append(" | ").append(at(18, 2)).append("/").append(at(20, 2)).append("/").append(at(22, 2));
  out.append(" ").append(at(24, 2)).append(":").append(at(26, 2));

  const std::string typeText(at(0, 2));
  // std::stoi throws on text that does not start with a number, so anything but digits returns the
  // line as it is.
  if (typeText.find_first_not_of("0123456789") != std::string::npos) return std::string(text);
  const stdlog::Layout layout = stdlog::layoutOf(std::stoi(typeText));
  // A length of 0 means there is no layout for this type. The second test ensures that the fields
  // lie within the text.
  if (layout.length == 0 || text.size() < layout.length) return std::string(text);
  out += " |";
  bool any = false;
  for (const stdlog::Field& f : layout.fields) {
    const std::string value = fieldValue(at(f.position, f.width), f.kind);
    if (value.empty()) continue;
    // The label is the field's offset, while position says where its characters are in the line.
    // An amount of "00150" with offset 40 is shown as " 40=1,50".
    out.append(" ").append(std::to_string(f.offset)).append("=").append(value);
    any = true;
  }
  if (!any) out += " (no fields set)";
  return out;
}

}  // namespace kx::testing::day
