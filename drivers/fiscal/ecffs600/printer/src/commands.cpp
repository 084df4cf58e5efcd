// State, clock, tax table, open document and the print buffer.
#include "kx/ecffs600/commands.h"

#include <cstring>

#include "kx/daruma/print_table.h"
#include "kx/fiscal/messages.h"
#include "kx/fiscal/text.h"

namespace kx::ecffs600 {
namespace {

// A table entry is one lead byte and four digits, so slot 3 starts at offset 15 and its rate is
// read from 16 to 19.
constexpr std::size_t kRateEntry = 5;
constexpr std::uint8_t kUnprogrammed = 0xFF;

// Skips characters that are not digits and ends with the text, so a short or blank field gives a
// smaller number or 0 instead of an error.
std::uint16_t Digits(const std::string& text, std::size_t from, std::size_t count) {
  unsigned v = 0;
  for (std::size_t i = from; i < from + count && i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') v = v * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return static_cast<std::uint16_t>(v);
}

}  // namespace

// The first set bit decides, so the order of the tests is the order of precedence. When neither
// day bit settles it, the caller's own flag is the answer. Nullopt means only that the status
// could not be read.
std::optional<int> Commands::state(bool& terminalAberto, const std::function<void()>& dayClosed) {
  if (!link_.status()) return std::nullopt;
  if (link_.statusBit(5, 2)) return TERMINAL_FORADELINHA;
  if (link_.statusBit(6, 2)) return TERMINAL_VENDAEMANDAMENTO;
  if (link_.statusBit(0, 8)) return TERMINAL_INTERVENCAO;
  if (link_.statusBit(3, 4)) return TERMINAL_ABERTO;
  // Clearing the flag before the callback makes dayClosed run once per closing; later polls skip
  // it until the caller sets the flag again.
  if (link_.statusBit(3, 8) && terminalAberto) {
    terminalAberto = false;
    if (dayClosed) dayClosed();
  }
  return terminalAberto ? TERMINAL_ABERTO : TERMINAL_FECHADO;
}

// The value is laid out as day, month, four-digit year, hour, minute, second: "09032026142507" is
// 9 March 2026, 14:25:07. A null out still performs the read.
bool Commands::readClock(REGTEMPO* out) {
  if (!link_.readRegister(kRegClock)) return false;
  const std::string t = link_.valueText(20);
  REGTEMPO moment{};
  moment.date.day = static_cast<std::uint8_t>(Digits(t, 0, 2));
  moment.date.month = static_cast<std::uint8_t>(Digits(t, 2, 2));
  moment.date.year = Digits(t, 4, 4);
  moment.time.hour = static_cast<std::uint8_t>(Digits(t, 8, 2));
  moment.time.minute = static_cast<std::uint8_t>(Digits(t, 10, 2));
  moment.time.second = static_cast<std::uint8_t>(Digits(t, 12, 2));
  if (out != nullptr) std::memcpy(out, &moment, sizeof moment);
  return true;
}

// The table is read once and kept. A failed read leaves the rates at zero and ratesLoaded_ false,
// so the next call asks the printer again.
bool Commands::readTaxRates() {
  if (ratesLoaded_) return true;
  rates_.fill(0);
  if (!link_.readRegister(kRegTaxTable)) return false;
  const std::string table = link_.valueText(81);
  for (std::size_t slot = 0; slot < rates_.size(); ++slot) {
    const std::size_t at = slot * kRateEntry;
    if (at + kRateEntry > table.size()) break;
    if (static_cast<std::uint8_t>(table[at]) == kUnprogrammed) continue;
    rates_[slot] = Digits(table, at + 1, 4);
  }
  ratesLoaded_ = true;
  return true;
}

std::optional<long long> Commands::openDocument() {
  if (!link_.readRegister(kRegOpenDocument)) return std::nullopt;
  return link_.valueNumber();
}

// True also covers an unreadable register and a document of another kind; false means the end
// command itself failed.
bool Commands::closePending() {
  discard();
  const auto kind = openDocument();
  if (!kind || (*kind != kDocLinkedReceipt && *kind != kDocReport)) return true;
  return link_.command('F', *kind == kDocLinkedReceipt ? kEndReceipt : kEndReport,
                       std::string_view{}, kEndDocumentMs);
}

// Pieces gather in pending_ until a line end, so true may mean only that the text was kept. A null
// text ends the line: "AB" without IMP_FIMLINHA, then null, buffers "AB\n".
bool Commands::printLine(const char* text, std::uint32_t flags) {
  bool end = text == nullptr || (flags & IMP_FIMLINHA) != 0;
  if (text != nullptr) {
    const std::string_view t(text, ::strnlen(text, kPendingMax));
    const std::size_t room = kPendingMax - pending_.size();
    // Text that fills the room ends the line by itself, which keeps pending_ within kPendingMax.
    if (t.size() >= room) end = true;
    pending_.append(t.substr(0, room));
  }
  if (!end) return true;
  std::string line = pending_.substr(0, kLineColumns);
  line = fiscal::MaskTotal(daruma::TranslatePrint(line));
  line.push_back('\n');
  // On a failed flush pending_ is still whole, because it is cleared only after its line is in the
  // buffer.
  if (buffer_.size() + line.size() > kPrintBufferSize && !flush()) return false;
  buffer_ += line;
  pending_.clear();
  return true;
}

// With both flags set, right alignment wins. In 48 columns "XY" starts at 46 when right-aligned
// and at 23 when centred; text of 48 or more starts at 0 and is cut.
bool Commands::printAligned(const std::string& text, std::uint32_t flags) {
  if ((flags & (IMP_CENTRALIZA | IMP_DIREITA)) == 0) return printLine(text.c_str(), flags);
  std::string line(kLineColumns, ' ');
  std::size_t at = 0;
  if (text.size() < kLineColumns) {
    at = kLineColumns - text.size();
    if ((flags & IMP_DIREITA) == 0) at /= 2;
  }
  line.replace(at, text.size(), text);
  line.resize(kLineColumns);
  return printLine(line.c_str(), flags);
}

// A failed send keeps the lines: the host's retry of the document's end
// prints them instead of losing them.
bool Commands::flush() {
  if (buffer_.empty()) return true;
  std::string data = buffer_;
  // The mark goes on the copy, so a retry after a failed send does not carry it twice.
  data.push_back(static_cast<char>(kFieldMark));
  if (!link_.command('F', printCommand_, data, kLinesMs)) return false;
  buffer_.clear();
  return true;
}

}  // namespace kx::ecffs600
