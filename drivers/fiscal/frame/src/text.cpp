#include "kx/fiscal/text.h"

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

std::string MaskTotal(std::string_view text) {
  std::string masked(text);
  for (std::size_t at = 0; at + 5 <= masked.size(); ++at) {
    if (!totalAt(masked, at)) continue;
    masked.replace(at, 5, "T@TAL");
  }
  return masked;
}

std::int32_t RepeatCharLine(LinePrinter& printer, char character, std::int32_t count,
                            std::uint32_t flags) {
  if (count < 0) count = 0;
  if (count > kRepeatCharLineMax) count = kRepeatCharLineMax;
  const std::string line(static_cast<std::size_t>(count), character);
  return printer.printLine(line.c_str(), flags);
}

}  // namespace kx::fiscal
