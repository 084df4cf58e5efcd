// The non-fiscal print line: texts gather until a line ends, which then goes
// to the printer as one 48-column line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kx/ecfmp2550/link.h"

namespace kx::ecfmp2550 {

inline constexpr std::size_t kLineColumns = 48;
inline constexpr std::size_t kPendingMax = 99;
inline constexpr std::uint8_t kCmdPrintLine = 20;

// The line as it goes to the printer: the first 48 characters, trailing
// blanks removed (a blank line keeps one blank), CR LF.
std::string FinishedLine(std::string_view pending);

class PrintLine {
 public:
  explicit PrintLine(Link& link) : link_(link) {}

  bool textMode() const { return textMode_; }
  void setTextMode(bool on) { textMode_ = on; }
  void clear() { pending_.clear(); }
  const std::string& pending() const { return pending_; }

  // A text (null: end the line) with IMP_FIMLINHA (4) or not; true when
  // printed or kept for more.
  bool print(const char* text, std::uint32_t flags, std::uint32_t timeoutMs);
  // Ends the pending line, then n - 1 empty lines.
  bool feed(unsigned lines);

 private:
  Link& link_;
  bool textMode_ = false;
  std::string pending_;
};

}  // namespace kx::ecfmp2550
