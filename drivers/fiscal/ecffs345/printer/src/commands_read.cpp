// The commands that read the printer: state, identification, clock, tax
// table, coupon, totals, counters and the configuration block.
#include <algorithm>
#include <cstring>

#include "kx/ecffs345/commands.h"
#include "kx/kxaux/comm.h"

namespace kx::ecffs345 {
namespace {

constexpr int kTries = 3;
constexpr std::size_t kIdentifyMinimum = 22;
constexpr std::size_t kCouponMinimum = 59;
constexpr std::size_t kTotalsMinimum = 328;
constexpr std::size_t kCountersMinimum = 932;
constexpr std::size_t kConfigMinimum = 39;
constexpr std::size_t kRateEntry = 5;

// The printer sends amounts as whole cents: the digits 00000000001234 become 12.34.
double Cents(const Bytes& text, std::size_t offset, std::size_t count) {
  return static_cast<double>(Digits(text, offset, count)) / 100.0;
}

// The echoed command code keeps a late answer to another request from being taken for this one.
// The minimum length is what allows the callers to read at fixed offsets.
bool RecordAnswer(const Bytes& answer, std::uint8_t command, std::size_t minimum) {
  return answer.size() >= minimum && answer[0] == kEsc && answer[1] == command;
}

}  // namespace

// Characters that are not digits are skipped, so "1/23" reads as 123, and a field past the end of
// the text gives 0 instead of an error. Callers that must tell a missing field from a zero have to
// check the length first. The longest fields read here, 18 digits, fit in 64 bits.
std::uint64_t Digits(const Bytes& text, std::size_t offset, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = offset; i < offset + count && i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0');
  }
  return value;
}

// An empty result means the status could not be read, which is not a printer state. The order of
// the tests is the priority: an error hides an open document, and a document hides the day state.
std::optional<std::int32_t> Commands::state(bool terminalAberto) {
  if (!link_.status()) return std::nullopt;
  const auto& s = link_.statusValues();
  if (s[8] != 0 || s[9] != 0 || s[11] != 0) return kStateError;
  if (link_.statusBit(3, 4) || link_.statusBit(3, 8)) return kStateInDocument;
  // An idle printer with its day closed answers all zeros. Were a clear bit 8
  // of value 2 the intervention, every idle printer would report one and no
  // day could ever be opened; so the bit is read as set during a technical
  // intervention.
  if (link_.statusBit(2, 8)) return kStateIntervention;
  if (link_.statusBit(1, 2)) return kStateOpen;
  // Without the printer's own open bit the caller's stored day flag decides, so a status of all
  // zeros gives open or closed depending on terminalAberto.
  return terminalAberto ? kStateOpen : kStateClosed;
}

bool Commands::identify() {
  identity_ = {};
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // A failed command ends the identification at once; only an answer of the wrong shape is asked
    // for again.
    if (!link_.command(kCmdIdentify, std::string_view{}, kReadMs)) return false;
    const Bytes& a = link_.answer();
    if (a.size() < kIdentifyMinimum || a[0] != 'V') continue;
    identity_.serial.assign(a.begin() + 1, a.begin() + 9);
    identity_.version.assign(a.begin() + 9, a.begin() + 13);
    identity_.ecfNumber = static_cast<std::uint16_t>(Digits(a, 13, 4));
    // A printer numbered 0 counts as not identified and is not asked again, though its serial and
    // version stay in identity_.
    return identity_.ecfNumber != 0;
  }
  return false;
}

// One try only. The text is emptied first, so after a failure the caller never sees an older
// value.
bool Commands::readText(std::uint8_t command, std::string* out, std::size_t size) {
  out->clear();
  if (!link_.command(command, std::string_view{}, kReadMs)) return false;
  *out = link_.answerText().substr(0, size);
  return true;
}

bool Commands::readClock(REGTEMPO* out) {
  *out = {};
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (!link_.command(kCmdClock, std::string_view{}, kReadMs)) continue;
    const Bytes& a = link_.answer();
    if (a.size() < 13 || a[0] != 'T') continue;
    // The answer is 'T' and then day, month, year, hour, minute and second, two digits each, which
    // makes the 13 bytes required. Years from 80 on belong to the 1900s: 85 becomes 1985 and 26
    // becomes 2026.
    const auto year = static_cast<std::uint16_t>(Digits(a, 5, 2));
    out->date.day = static_cast<std::uint8_t>(Digits(a, 1, 2));
    out->date.month = static_cast<std::uint8_t>(Digits(a, 3, 2));
    out->date.year = static_cast<std::uint16_t>(year >= 80 ? 1900 + year : 2000 + year);
    out->time.hour = static_cast<std::uint8_t>(Digits(a, 7, 2));
    out->time.minute = static_cast<std::uint8_t>(Digits(a, 9, 2));
    out->time.second = static_cast<std::uint8_t>(Digits(a, 11, 2));
    return true;
  }
  return false;
}

bool Commands::readTaxRates() {
  // Once loaded, the table is served from memory and no request goes out until ratesLoaded_ is
  // cleared.
  if (ratesLoaded_) return true;
  rates_.fill(0);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (!link_.command(kCmdTaxTable, std::string_view{}, kRecordMs)) continue;
    const Bytes& a = link_.answer();
    if (a.empty() || a[0] != '%') continue;
    for (std::size_t slot = 0; slot < rates_.size(); ++slot) {
      // Each entry takes five bytes after the leading '%'. Its first byte is not used and the
      // other four are the rate times 100: slot 1 starts at byte 6, and digits 1800 in bytes 7 to
      // 10 mean 18.00 percent.
      const std::size_t at = 1 + slot * kRateEntry;
      // A shorter table is accepted: the slots it does not reach keep the 0 from the fill above.
      if (at + kRateEntry > a.size()) break;
      // A slash in place of the first digit marks an unused slot, which stays 0.
      if (a[at + 1] == '/') continue;
      rates_[slot] = static_cast<std::uint32_t>(Digits(a, at + 1, 4));
    }
    ratesLoaded_ = true;
    return true;
  }
  return false;
}

// Not cached, unlike totals and counters: each call asks the printer. coupon_ changes only after
// an answer has passed the check, so a failure leaves the previous values in place.
bool Commands::readCoupon() {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (link_.command(kCmdCoupon, std::string_view{}, kRecordMs) &&
        RecordAnswer(link_.answer(), kCmdCoupon, kCouponMinimum)) {
      const Bytes& a = link_.answer();
      coupon_.open = a[2] == '1';
      coupon_.totalled = a[6] == '1';
      coupon_.documentNumber = static_cast<std::uint32_t>(Digits(a, 7, 6));
      coupon_.time.hour = static_cast<std::uint8_t>(Digits(a, 13, 2));
      coupon_.time.minute = static_cast<std::uint8_t>(Digits(a, 15, 2));
      coupon_.time.second = static_cast<std::uint8_t>(Digits(a, 17, 2));
      coupon_.date.day = static_cast<std::uint8_t>(Digits(a, 19, 2));
      coupon_.date.month = static_cast<std::uint8_t>(Digits(a, 21, 2));
      coupon_.date.year = static_cast<std::uint16_t>(Digits(a, 23, 4));
      coupon_.subtotal = Cents(a, 27, 14);
      // The last field ends at byte 41 + 18 = 59, exactly the minimum length checked above.
      coupon_.grandTotal = Cents(a, 41, 18);
      return true;
    }
    // Clears what is left of a bad answer so that the next try starts on a quiet line.
    link_.drain(true);
  }
  return false;
}

bool Commands::readTotals() {
  // Served from memory after the first good answer; whoever needs fresh amounts must drop the
  // caches first.
  if (totalsLoaded_) return true;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (!link_.command(kCmdTotals, std::string_view{}, kRecordMs)) continue;
    const Bytes& a = link_.answer();
    if (!RecordAnswer(a, kCmdTotals, kTotalsMinimum)) continue;
    totals_.initialGrandTotal = Cents(a, 2, 18);
    totals_.discounts = Cents(a, 20, 14);
    // Bytes 34 to 47, between the discounts and this field, are not read.
    totals_.exempt = Cents(a, 48, 14);
    totals_.notTaxed = Cents(a, 62, 14);
    totals_.substitution = Cents(a, 76, 14);
    totals_.cancellations = Cents(a, 90, 14);
    for (std::size_t i = 0; i < totals_.slots.size(); ++i) {
      // The slots follow each other in 14-digit fields: slot 2 starts at 104 + 28 = 132.
      totals_.slots[i] = Cents(a, 104 + 14 * i, 14);
    }
    totals_.register8 = Cents(a, 328, 14);
    totalsLoaded_ = true;
    return true;
  }
  return false;
}

bool Commands::readCounters() {
  // Cached like the totals, so a counter that moves in the printer is not seen until the caches
  // are dropped.
  if (countersLoaded_) return true;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (!link_.command(kCmdCounters, std::string_view{}, kRecordMs)) continue;
    const Bytes& a = link_.answer();
    if (!RecordAnswer(a, kCmdCounters, kCountersMinimum)) continue;
    counters_.firstDocument = static_cast<std::uint32_t>(Digits(a, 2, 6));
    counters_.currentDocument = static_cast<std::uint32_t>(Digits(a, 8, 6));
    counters_.reductions = static_cast<std::uint32_t>(Digits(a, 40, 4));
    countersLoaded_ = true;
    return true;
  }
  return false;
}

void Commands::closePending() {
  // The end command goes out only when the status could be read and shows bit 8 of value 3. Its
  // result is ignored, so a caller that must know has to read the state again.
  if (link_.status() && link_.statusBit(3, 8)) {
    link_.command(kCmdEndDocument, std::string_view{}, kEndDocumentMs);
  }
}

bool Commands::readConfig() {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (!link_.command(kCmdReadConfig, std::string_view{}, kRecordMs)) continue;
    const Bytes& a = link_.answer();
    if (a.size() < kConfigMinimum) continue;
    // Emptied first because the answer may be shorter than the block; the bytes it does not reach
    // are then 0 and not leftovers.
    config_.fill(0);
    std::copy_n(a.begin(), std::min(a.size(), config_.size()), config_.begin());
    return true;
  }
  return false;
}

bool Commands::writeConfig() {
  // Sends the first kConfigWritten bytes of config_ as they stand. readConfig must have succeeded
  // before, or the printer gets whatever the block happens to hold.
  const std::string_view block(config_.data(), kConfigWritten);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // Only an empty answer confirms the write; anything else is tried again.
    if (link_.command(kCmdWriteConfig, block, kRecordMs) && link_.answer().empty()) return true;
  }
  return false;
}

// Talks to the port without Link::command, because this request has its own frame with a checksum
// and is not followed by status polls. mfd_ is cleared first, so every failed return leaves it
// false.
bool Commands::probeMfd() {
  mfd_ = false;
  Bytes request = {0x1C, 'R', 0xC8, '1', '3', '8'};
  std::uint8_t check = 0;
  // The check byte is the XOR of all request bytes, 0xBC for this request.
  for (const std::uint8_t b : request) check ^= b;
  request.push_back(check);
  KXAUX_FlushComm(link_.port(), 1);
  if (!link_.sendBytes(request, 1000)) return false;
  if (!link_.receive(500, kAnswerSize, true)) return false;
  // receive stops at the carriage return, but here one more byte follows it, the checksum, which
  // has to be fetched separately.
  const int last = KXAUX_GetCommCharWait(link_.port(), 100);
  if (last < 0) return false;
  std::uint8_t sum = static_cast<std::uint8_t>(last);
  for (const std::uint8_t b : link_.answer()) sum ^= b;
  const Bytes& a = link_.answer();
  // receive strips the start byte and the carriage return, so the XOR of data and checksum must
  // equal those two combined for the whole frame to cancel out.
  if (sum != (kAnswerStart ^ kCr) || a.empty() || a[0] != 0xC8) return false;
  // The answer must repeat the number 138 that was asked for.
  if (Digits(a, 1, a.size() - 1) != 138) return false;
  mfd_ = true;
  return true;
}

}  // namespace kx::ecffs345
