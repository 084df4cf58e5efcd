// Text helpers every fiscal driver shares: the masking of the word TOTAL,
// which fiscal printers refuse in free text, and lines of one character.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::fiscal {

// A copy of `text` with every "TOTAL", in any case, written "T@TAL" at the
// same place; the length is kept. The host's text is never touched, and a
// text of any length is masked whole.
std::string MaskTotal(std::string_view text);

// The driver's line routine: prints `text` with the IMP_* flags; 0 when
// printed, DRVRET_ERRO when the printer refused it.
class LinePrinter {
 public:
  virtual std::int32_t printLine(const char* text, std::uint32_t flags) = 0;

 protected:
  ~LinePrinter() = default;
};

inline constexpr std::int32_t kRepeatCharLineMax = 127;

// A line of `count` copies of `character` (at most 127) through the line
// routine; its result.
std::int32_t RepeatCharLine(LinePrinter& printer, char character, std::int32_t count,
                            std::uint32_t flags);

}  // namespace kx::fiscal
