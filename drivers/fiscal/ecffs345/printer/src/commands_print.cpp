// The 40-column print line of reports and non-fiscal documents.
#include "kx/daruma/print_table.h"
#include "kx/ecffs345/commands.h"
#include "kx/fiscal/messages.h"
#include "kx/fiscal/text.h"

namespace kx::ecffs345 {
namespace {

// Right alignment wins when both flags are set. Centring puts the odd blank behind: a 5-character
// text leaves 35 blanks, 17 before and 18 after.
std::string Aligned(std::string line, std::uint32_t flags) {
  if (line.size() > kLineColumns) line.resize(kLineColumns);
  const std::size_t room = kLineColumns - line.size();
  if ((flags & IMP_DIREITA) != 0) return std::string(room, ' ') + line;
  // A centred text sits in the whole 40-column field, blanks on both sides.
  if ((flags & IMP_CENTRALIZA) != 0)
    return std::string(room / 2, ' ') + line + std::string(room - room / 2, ' ');
  return line;
}

}  // namespace

bool Commands::sendLine(std::string line) {
  // feedLines comes here without Aligned, so the width must be enforced here too.
  if (line.size() > kLineColumns) line.resize(kLineColumns);
  line = kx::fiscal::MaskTotal(kx::daruma::TranslatePrint(line));
  line.push_back('\n');
  // Cleared before the request goes out, so a failed line is dropped and does not run into the
  // next one.
  pending_.clear();
  return link_.command(kCmdPrintLine, line, kPrintLineMs);
}

bool Commands::printLine(const char* text, std::uint32_t flags, bool skip) {
  if (skip) return true;
  bool end = (flags & IMP_FIMLINHA) != 0 || text == nullptr;
  if (text != nullptr) {
    std::string_view add(text);
    if (pending_.size() + add.size() >= kPendingLineMax) {
      // Text that reaches the limit is cut and ends the line, so pending_ is below the limit again
      // at the next call and this subtraction cannot wrap.
      add = add.substr(0, kPendingLineMax - pending_.size());
      end = true;
    }
    pending_.append(add);
  }
  if (!end) return true;
  // Only the flags of the call that ends the line align it; those of earlier calls are forgotten.
  return sendLine(Aligned(pending_, flags));
}

void Commands::feedLines(int count, bool skip) {
  if (skip) return;
  for (int i = 0; i < count; ++i) {
    if (!sendLine(pending_)) return;
  }
}

}  // namespace kx::ecffs345
