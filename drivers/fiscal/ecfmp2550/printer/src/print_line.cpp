/*
 * Text gathers in pending_ until the end flag, a null text or an overflow of the buffer turns it
 * into one CR LF line for the link. feed closes that line first, then sends bare ones. Outside
 * text mode both send nothing and return true.
 */
#include "kx/ecfmp2550/print_line.h"

namespace kx::ecfmp2550 {
namespace {

constexpr std::uint32_t kEndLine = 4;

}  // namespace

std::string FinishedLine(std::string_view pending) {
  std::string line(pending.substr(0, kLineColumns));
  while (line.size() > 1 && line.back() == ' ') line.pop_back();
  if (line.empty()) line.push_back(' ');
  line.push_back('\r');
  line.push_back('\n');
  return line;
}

bool PrintLine::print(const char* text, std::uint32_t flags, std::uint32_t timeoutMs) {
  if (!textMode_) return true;
  bool end = text == nullptr || (flags & kEndLine) != 0;
  if (text != nullptr) {
    const std::string_view t(text);
    const std::size_t room = kPendingMax - pending_.size();
    pending_.append(t.substr(0, room));
    // What exceeds the room is dropped, and the line goes out at once.
    if (t.size() > room) end = true;
  }
  if (!end) return true;
  const std::string line = FinishedLine(pending_);
  // Cleared before sending, so a failed command loses this text instead of joining it to the next
  // line.
  pending_.clear();
  return link_.execute(kCmdPrintLine, line, timeoutMs);
}

bool PrintLine::feed(unsigned lines) {
  if (!textMode_ || lines == 0) return true;
  if (!print(nullptr, kEndLine, 10000)) return false;
  for (unsigned i = 1; i < lines; ++i) {
    if (!link_.execute(kCmdPrintLine, "\r\n", 2000)) return false;
  }
  return true;
}

}  // namespace kx::ecfmp2550
