#include "kx/testing/day_file_reader.h"

#include <fstream>
#include <iterator>

namespace kx::testing {
namespace {

std::string where(std::size_t position, const std::string& what) {
  return what + " at byte " + std::to_string(position);
}

bool escapedValue(std::uint8_t s) {
  return s == 0x00 || s == 0x01 || s == 0x0A || s == 0x0D || s == 0x1A || s == 0x1B || s == 0xFE ||
         s == 0xFF;
}

// The text of the record between 0xFF and its end byte, or an error.
bool unscramble(std::string_view record, std::string* text, std::string* error) {
  if (record.size() < 3) {
    *error = "record shorter than its head";
    return false;
  }
  const auto key = static_cast<std::uint8_t>(record[1]);
  const auto check = static_cast<std::uint8_t>(record[2]);
  if (key < 0x20) {
    *error = "key byte below 0x20";
    return false;
  }
  std::string packed;
  std::uint8_t v = 0xA5;
  for (std::size_t i = 3; i < record.size(); ++i) {
    auto s = static_cast<std::uint8_t>(record[i]);
    if (s == 0x1B) {
      if (i + 1 == record.size()) {
        *error = "escape byte at the end of a record";
        return false;
      }
      s = static_cast<std::uint8_t>(static_cast<std::uint8_t>(record[++i]) - 0x40);
      if (!escapedValue(s)) {
        *error = "escape of a byte that needs none";
        return false;
      }
    } else if (escapedValue(s)) {
      *error = "unescaped control byte in a record";
      return false;
    }
    packed.push_back(static_cast<char>(static_cast<std::uint8_t>(s - key - check) ^ v));
    v = static_cast<std::uint8_t>(v * 5 + 0x3D);
  }
  text->clear();
  for (std::size_t i = 0; i < packed.size();) {
    const auto b = static_cast<std::uint8_t>(packed[i]);
    if (b == 0x1D || b == 0x1E) {
      const std::size_t need = b == 0x1D ? 2 : 3;
      if (i + need > packed.size()) {
        *error = "run code cut short";
        return false;
      }
      const auto count = static_cast<std::uint8_t>(packed[i + 1]);
      text->append(count, b == 0x1D ? '0' : packed[i + 2]);
      i += need;
    } else {
      text->push_back(packed[i]);
      ++i;
    }
  }
  std::uint8_t x = 0;
  for (const char c : *text) x ^= static_cast<std::uint8_t>(c);
  if (static_cast<std::uint8_t>(0x20 + x % 0x5F) != check) {
    *error = "check byte does not match the text";
    return false;
  }
  return true;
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
      if (!unscramble(bytes.substr(i, end - i), &line.text, &error)) {
        out.error = where(i, error);
        return out;
      }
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
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodeDayFile(bytes);
}

}  // namespace kx::testing
