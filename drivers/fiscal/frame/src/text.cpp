#include "kx/fiscal/text.h"

#include <array>
#include <initializer_list>

#include "kx/fiscal/messages.h"

namespace kx::fiscal {
namespace {

// ASCII only: the word is plain letters, and other bytes of Windows-1252
// must not fold onto them.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool totalAt(const std::string& text, std::size_t at) {
  static constexpr char kWord[] = "TOTAL";
  for (std::size_t i = 0; i < 5; ++i) {
    if (upperAscii(text[at + i]) != kWord[i]) return false;
  }
  return true;
}

}  // namespace

std::string MaskTotal(std::string_view text, Backslash backslash) {
  std::string masked(text);
  for (std::size_t at = 0; at + 5 <= masked.size(); ++at) {
    if (!totalAt(masked, at)) continue;
    masked.replace(at, 5, "T@TAL");
  }
  if (backslash == Backslash::kSlash) {
    for (char& c : masked) {
      if (c == '\\') c = '/';
    }
  }
  return masked;
}

namespace {

// Code page 850 letters to plain ones; 0 marks the bytes that become '-'.
constexpr std::array<char, 128> foldTable() {
  std::array<char, 128> table{};
  const auto set = [&table](std::initializer_list<unsigned> codes, char plain) {
    for (unsigned code : codes) table[code - 0x80] = plain;
  };
  set({0x80}, 'C');
  set({0x81, 0xA3}, 'u');
  set({0x82, 0x88, 0x89, 0x8A}, 'e');
  set({0x83, 0x84, 0x85, 0xA0}, 'a');
  set({0x87}, 'c');
  set({0x8E, 0x8F}, 'A');
  set({0x90}, 'E');
  set({0x93, 0x94, 0xA2}, 'o');
  set({0x99}, 'O');
  set({0xA1}, 'i');
  return table;
}

}  // namespace

std::string FoldAccents(std::string_view text) {
  static constexpr std::array<char, 128> kTable = foldTable();
  std::string folded(text);
  for (char& c : folded) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) continue;
    const char plain = kTable[code - 0x80];
    c = plain != 0 ? plain : '-';
  }
  return folded;
}

std::string AlignedText(std::string_view text, std::uint32_t flags, std::size_t width) {
  if ((flags & (IMP_CENTRALIZA | IMP_DIREITA)) == 0) return std::string(text);
  const std::size_t length = text.size() < width ? text.size() : width;
  const std::size_t room = width - length;
  const std::size_t column = (flags & IMP_DIREITA) != 0 ? room : room / 2;
  std::string field(width, ' ');
  field.replace(column, length, text.substr(0, length));
  return field;
}

std::int32_t AlignLine(LinePrinter& printer, std::string_view text, std::uint32_t flags,
                       std::size_t width) {
  const std::string field = AlignedText(text, flags, width);
  return printer.printLine(field.c_str(), flags);
}

std::int32_t RepeatCharLine(LinePrinter& printer, char character, std::int32_t count,
                            std::uint32_t flags) {
  if (count < 0) count = 0;
  if (count > kRepeatCharLineMax) count = kRepeatCharLineMax;
  const std::string line(static_cast<std::size_t>(count), character);
  return printer.printLine(line.c_str(), flags);
}

}  // namespace kx::fiscal
