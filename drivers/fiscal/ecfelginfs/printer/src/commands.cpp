// Status, registers, rates, clock and the print line.
#include "kx/ecfelginfs/commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "kx/daruma/print_table.h"
#include "kx/fiscal/text.h"

namespace kx::ecfelginfs {
namespace {

// Turns the printer's text answers into values and sends the print line. The reading methods run
// one command through the Link and parse its answer text; a failed command or text of the wrong
// shape gives false, nullopt or nullptr instead of a partial value. Status and rates are parsed
// into a local array first, so the members never hold half an answer. The print line collects text
// in a pending string and reaches the printer only when it is ended.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty text is refused, so an empty register answer cannot be read as 0.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The digits past the leading zeros: a register's value must fit them.
std::size_t Significant(std::string_view digits) {
  // Thirty characters ending in 12345 after zeros count as 5, and text of zeros alone as 0, so
  // padding never makes a value too long.
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? 0 : digits.size() - first;
}

// An amount keeps its cents exact up to 18 digits; a count fits 32 bits.
constexpr std::size_t kAmountDigits = 18;
// Ten digits can still exceed 32 bits, so registerNumber also compares the value with the maximum.
constexpr std::size_t kNumberDigits = 10;

}  // namespace

bool Commands::readStatus() {
  if (!link_.command(kCmdStatus, std::string_view{}, kStatusMs)) return false;
  const std::string& text = link_.answerText();
  if (text.size() < 10) return false;
  std::array<std::uint8_t, 5> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexValue(text[i * 2]);
    const int lo = HexValue(text[i * 2 + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  // A failed read leaves the former bytes, and bit() goes on answering from them.
  status_ = bytes;
  return true;
}

std::optional<std::string> Commands::registerText(unsigned reg) {
  char params[8];
  std::snprintf(params, sizeof params, "M%02u", reg % 100);
  if (!link_.command(kCmdRegister, params, kRegisterMs)) return std::nullopt;
  return link_.answerText();
}

std::optional<double> Commands::registerAmount(unsigned reg) {
  auto text = registerText(reg);
  if (!text || !AllDigits(*text) || Significant(*text) > kAmountDigits) return std::nullopt;
  return std::round(std::strtod(text->c_str(), nullptr)) / 100.0;
}

std::optional<std::uint32_t> Commands::registerNumber(unsigned reg) {
  auto text = registerText(reg);
  if (!text || !AllDigits(*text) || Significant(*text) > kNumberDigits) return std::nullopt;
  const unsigned long long value = std::strtoull(text->c_str(), nullptr, 10);
  // 4294967296 passes the ten-digit bound; without this test the cast would wrap it to 0.
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

const std::array<std::uint32_t, kRateSlots>* Commands::rates() {
  if (ratesHeld_) return &rates_;
  rates_.fill(0);
  if (!link_.command(kCmdRates, std::string_view{}, kRatesMs)) return nullptr;
  const std::string& text = link_.answerText();
  if (text.size() < kRateSlots * 4) return nullptr;
  std::array<std::uint32_t, kRateSlots> read{};
  for (std::size_t i = 0; i < kRateSlots; ++i) {
    const std::string_view digits(text.data() + i * 4, 4);
    if (!AllDigits(digits)) return nullptr;
    read[i] = static_cast<std::uint32_t>(std::strtoul(std::string(digits).c_str(), nullptr, 10));
  }
  rates_ = read;
  ratesHeld_ = true;
  // The pointer is to the member itself: a read after dropRates() rewrites the array that earlier
  // callers hold.
  return &rates_;
}

std::optional<std::array<int, 6>> Commands::clock(std::uint32_t timeoutMs) {
  if (!link_.command(kCmdClock, std::string_view{}, timeoutMs)) return std::nullopt;
  const std::string& text = link_.answerText();
  if (text.size() < 12 || !AllDigits(std::string_view(text).substr(0, 12))) return std::nullopt;
  std::array<int, 6> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i] = (text[i * 2] - '0') * 10 + (text[i * 2 + 1] - '0');
  }
  return fields;
}

bool Commands::appendLine(std::string_view text, bool end, Align align) {
  // The pending text never exceeds kPendingMax, so this cannot wrap. With 45 characters waiting, 4
  // more are taken and the line ends.
  const std::size_t room = kPendingMax - pending_.size();
  const bool fits = text.size() <= room;
  pending_.append(text.substr(0, room));
  if (!fits || end) return endLine(align);
  return true;
}

bool Commands::endLine(Align align) {
  std::string line = pending_.substr(0, kLineColumns);
  const std::size_t room = kLineColumns - line.size();
  if (align == Align::kRight) line.insert(0, room, ' ');
  // Three characters leave a room of 37: 18 spaces go before them and the resize adds 19 after.
  if (align == Align::kCenter) line.insert(0, room / 2, ' ');
  line.resize(kLineColumns, ' ');
  line = kx::fiscal::MaskTotal(kx::daruma::TranslatePrint(line));
  // Cleared before sending, so a line that fails is not kept for the next one.
  pending_.clear();
  return link_.command(kCmdPrintLine, "0" + line, 0);
}

}  // namespace kx::ecfelginfs
