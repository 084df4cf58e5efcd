/*
 * Splits the bytes of a day file into lines, taking a first byte of 0xFF as the mark of a
 * scrambled record and anything else as plain text ended by CR LF. Decoding stops at the first
 * malformed spot, so the result can hold both the lines read so far and an error naming the byte.
 */
#include "kx/testing/day_file_reader.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "scrambled_record.h"

namespace kx::testing {
namespace {

std::string where(std::size_t position, const std::string& what) {
  return what + " at byte " + std::to_string(position);
}

}  // namespace

DayFileContents decodeDayFile(std::string_view bytes) {
  DayFileContents out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    DayFileLine line;
    line.position = static_cast<std::uint32_t>(i);
    if (static_cast<std::uint8_t>(bytes[i]) == 0xFF) {
      const std::size_t end = bytes.find('\x01', i);
      // With either end byte missing the data simply stops early, which counts as a torn tail; a
      // wrong second byte is reported as an error without that flag.
      if (end == std::string_view::npos || end + 1 >= bytes.size()) {
        out.tornTail = true;
        out.error = where(i, "record without its two end bytes");
        return out;
      }
      if (bytes[end + 1] != '\x01') {
        out.error = where(end, "record end byte not doubled");
        return out;
      }
      std::string error;
      std::optional<std::string> text = detail::unscrambledRecord(bytes.substr(i, end - i), &error);
      if (!text) {
        out.error = where(i, error);
        return out;
      }
      line.text = std::move(*text);
      line.scrambled = true;
      i = end + 2;
    } else {
      const std::size_t end = bytes.find('\r', i);
      if (end == std::string_view::npos || end + 1 >= bytes.size()) {
        out.tornTail = true;
        out.error = where(i, "line without CR LF");
        return out;
      }
      if (bytes[end + 1] != '\n') {
        out.error = where(end, "CR not followed by LF");
        return out;
      }
      line.text.assign(bytes.substr(i, end - i));
      // The search stopped at the first CR, so none can be inside; a stray LF or 0x01 means two
      // lines have run together.
      for (const char c : line.text) {
        if (c == '\n' || c == '\x01') {
          out.error = where(i, "line end byte inside a line");
          return out;
        }
      }
      i = end + 2;
    }
    out.lines.push_back(std::move(line));
  }
  return out;
}

DayFileContents readDayFile(const std::string& nativePath) {
  std::ifstream in(nativePath, std::ios::binary);
  // A file that cannot be opened gives a default result, without an error text.
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodeDayFile(bytes);
}

}  // namespace kx::testing
