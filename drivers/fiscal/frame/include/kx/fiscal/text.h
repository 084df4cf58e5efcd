// Text helpers every fiscal driver shares: the masking of the word TOTAL,
// which fiscal printers refuse in free text, and lines of one character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::fiscal {

// What MaskTotal does with a backslash. The printers of the named-command
// family read it as an escape: a text ending in one would swallow the quote
// that closes its value. Their drivers, and those that share their text
// routines, write it as '/'.
enum class Backslash { kKeep, kSlash };

// A copy of `text` with every "TOTAL", in any case, written "T@TAL" at the
// same place; the length is kept. The host's text is never touched, and a
// text of any length is masked whole.
std::string MaskTotal(std::string_view text, Backslash backslash = Backslash::kKeep);

// `text` with every byte of 0x80 and above made plain: the letters of code
// page 850 lose their accents, every other such byte becomes '-'. Printers
// that know only 7-bit text get these.
std::string FoldAccents(std::string_view text);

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

inline constexpr std::size_t kAlignWidth = 48;

// `text` placed in a field of `width` blanks when `flags` has IMP_CENTRALIZA
// or IMP_DIREITA (cut at the width), then through the line routine; its
// result. Without either flag the text goes as it is.
std::int32_t AlignLine(LinePrinter& printer, std::string_view text, std::uint32_t flags,
                       std::size_t width = kAlignWidth);
// The field AlignLine prints.
std::string AlignedText(std::string_view text, std::uint32_t flags,
                        std::size_t width = kAlignWidth);

}  // namespace kx::fiscal
