// The FS-600's protocol and commands on the simulated Daruma printer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "daruma_sim_impl.h"
#include "kx/platform/clock.h"
#include "kx/testing/daruma_fs600.h"

namespace kx::testing::daruma {
namespace {

using kx::platform::tickReached;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kGs = 0x1D;
constexpr std::uint8_t kFs = 0x1C;
constexpr std::uint8_t kMark = 0xFF;
constexpr std::uint32_t kRequestGapMs = 500;
// A NUL may be the frame's end or a check byte of 0: the frame is taken
// once nothing follows it for this long.
constexpr std::uint32_t kFrameSettleMs = 5;
constexpr std::uint32_t kAnswerDelayMs = 2;

// Error numbers (the printer's own).
enum : int {
  kE6Unsupported = 14,
  kE6TimeLost = 16,
  kE6DateMismatch = 67,
  kE6PaperEnd = 72,
  kE6Digits = 74,
  kE6ZeroValue = 77,
  kE6CouponOpen = 78,
  kE6CouponNotOpen = 82,
  kE6ReceiptNotOpen = 84,
  kE6ReportNotOpen = 85,
  kE6ReductionDue = 88,
  kE6ReducedToday = 89,
  kE6NoRate = 90,
  kE6ItemNotSold = 94,
  kE6ItemCancelled = 97,
  kE6NotTotalling = 114,
  kE6NotSelling = 115,
  kE6PaymentNotProgrammed = 118,
  kE6NotPaying = 119,
  kE6NotEnding = 120,
  kE6ReceiptNotFound = 137,
  kE6Offline = 144,
  kE6DocumentOpen = 145,
};

// These numbers leave the simulator through register 56 and openDocument(), so they must not be
// renumbered.
enum Kind : int { kNone = 0, kCoupon = 1, kReceipt = 3, kReport = 4 };

// Reads an unsigned decimal field; "0012" gives 12. Empty text or any other character, a sign or
// blank included, gives -1, which callers test as the mark of a bad field.
std::int64_t Number(const std::string& text) {
  if (text.empty()) return -1;
  std::int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Pads with zeros to the width, so 450 at width 5 gives "00450". A value too long for the field
// keeps its leading digits: 12345 at width 4 gives "1234".
std::string Zeros(std::int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return std::string(buffer).substr(0, static_cast<std::size_t>(width));
}

// Tax codes of items and of register 8: 0-15 the slots, 17 F, 19 I, 21 N.
int SlotOfCode(std::int64_t code) {
  if (code >= 0 && code <= 15) return static_cast<int>(code);
  if (code == 17) return 16;
  if (code == 19) return 17;
  if (code == 21) return 18;
  // The codes in between, such as 16, 18 and 20, end here, and so does the -1 that Number gives
  // for bad text.
  return -1;
}

// Splits at the 0xFF marks. There is one field more than there are marks, so empty data gives one
// empty field and a closing mark leaves an empty field at the end.
std::vector<std::string> Fields(const std::string& data) {
  std::vector<std::string> out(1);
  for (const char c : data) {
    if (static_cast<std::uint8_t>(c) == kMark) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace

// One simulated printer with its line. Bytes enter at onByte, which cuts them into requests;
// onRequest applies the faults, lets run change the printer's state and sends the result through
// answer. Timed work goes through later, and the public methods read or set this state directly.
struct Fs600Simulator::Impl {
  Impl(SerialLink& l, Options o) : link(l), printer(o) {}

  SerialLink& link;
  Printer printer;
  sim::Later later;

  struct Armed {
    Fault fault;
    // Marks an entry that spoils the check byte of the answer. Its fault.kind has no meaning then,
    // which is why firing() passes over it.
    bool corrupt = false;
    // Matching requests met so far; left is the number of times the fault may still fire.
    unsigned seen = 0;
    unsigned left = 0;
    // Holds for the current request and is worked out afresh at the next one.
    bool firing = false;
  };
  std::vector<Armed> faults;
  std::vector<Fs600Request> requests;
  std::vector<std::uint8_t> rx;
  std::uint32_t lastByte = 0;
  std::uint32_t busyUntil = 0;
  bool busyForever = false;
  // While either outage holds, incoming bytes are lost: dead follows a power loss, deaf goes with
  // babbling.
  sim::Outage dead;
  sim::Outage deaf;
  bool offline = false;

  // The printer's own state beside the shared one.
  int kind = kNone;
  // Register 1 is there from the start; payments on other registers are refused until C 203 has
  // named them.
  std::map<int, std::string> paymentNames{{1, "DINHEIRO"}};
  std::map<int, std::int64_t> lastPayments;  // register -> amount of the last coupon
  // Payment registers of the last coupon that already have their linked receipt, so that none gets
  // a second one.
  std::vector<int> receiptsIssued;
  bool daylight = false;
  // Both cash sums go back to zero when a day is opened, not at the reduction, so they can still
  // be read after the day is closed.
  std::int64_t cashIn = 0;
  std::int64_t cashOut = 0;

  void onByte(std::uint8_t byte);
  void frameIfSettled(std::size_t size);
  void onRequest(Fs600Request request);
  Armed* firing(FaultKind kind);
  void answer(std::string data, bool check, bool corrupt, bool junk, bool gap);
  std::string statusDigits() const;

  Outcome run(const Fs600Request& r);
  Outcome fail(int error) const { return Outcome{error, {}, 0}; }
  std::optional<int> fiscalDayCheck() const;
  void openDay();
  void note(std::string entry) { printer.journal.push_back(std::move(entry)); }
  std::string reg(unsigned number, const std::string& index) const;
  Outcome sellItem(const std::string& data);
  Outcome payment(const std::string& data);
  Outcome endCoupon(const std::string& data);
  Outcome linkedReceipt(const std::string& data);
  Outcome lines(const std::string& data, int want);
  Outcome cash(const std::string& data, bool supply);
  Outcome reduction(const std::string& data);
  void powerLost();

  // Last, so that no byte reaches a half-built or half-gone simulator.
  sim::WireHook wire{link, [this](std::uint8_t byte) { onByte(byte); }};
};

Fs600Simulator::Fs600Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}

Fs600Simulator::~Fs600Simulator() = default;

// Gathers bytes into a request. GS requests have 2 bytes and ESC requests 5, so they are taken at
// once; FS frames have no fixed length and end with a check byte and a NUL. Bytes ahead of a lead
// byte are dropped.
void Fs600Simulator::Impl::onByte(std::uint8_t byte) {
  const std::uint32_t now = NowTick();
  if (dead.holds(now)) return;
  if (deaf.holds(now)) return;
  if (!rx.empty() && tickReached(now, lastByte + kRequestGapMs)) rx.clear();
  lastByte = now;
  if (rx.empty() && byte != kEsc && byte != kGs && byte != kFs) return;
  rx.push_back(byte);
  if (rx[0] == kGs && rx.size() == 2) {
    Fs600Request r{kGs, 0, rx[1], {}};
    // The request already holds its own copy, so the buffer is emptied first and the next byte
    // starts a new request.
    rx.clear();
    onRequest(std::move(r));
  } else if (rx[0] == kEsc && rx.size() == 5) {
    Fs600Request r{kEsc, static_cast<char>(rx[1]), 0, std::string(rx.begin() + 2, rx.end())};
    rx.clear();
    onRequest(std::move(r));
  } else if (rx[0] == kFs && byte == 0 && rx.size() >= 5) {
    // XOR over all but the closing NUL gives 0 when the check byte fits. FS, 'R', 200 and "138"
    // come to 0xBC; with the check byte 0xBC the sum is 0. Five bytes is the least: lead, letter,
    // number, check and NUL.
    std::uint8_t x = 0;
    for (std::size_t i = 0; i + 1 < rx.size(); ++i) x ^= rx[i];
    if (x == 0) {
      const std::size_t size = rx.size();
      later(kFrameSettleMs, [this, size] { frameIfSettled(size); });
    }
  }
}

// Runs when the settle time is over. If more bytes have come, the size differs and the NUL was not
// the end, so the call does nothing and a later NUL gets its own try.
void Fs600Simulator::Impl::frameIfSettled(std::size_t size) {
  if (rx.size() != size || rx.empty() || rx[0] != kFs) return;
  Fs600Request r;
  r.lead = kFs;
  r.letter = static_cast<char>(rx[1]);
  r.number = rx[2];
  // Leaves out the three bytes in front (lead, letter, number) and the two behind (check, NUL).
  r.data.assign(rx.begin() + 3, rx.end() - 2);
  rx.clear();
  onRequest(std::move(r));
}

// Finds a fault of this kind that fires for the current request. The command needs no second test,
// as onRequest sets the flag on matching entries alone.
Fs600Simulator::Impl::Armed* Fs600Simulator::Impl::firing(FaultKind kind) {
  for (Armed& a : faults) {
    if (a.firing && !a.corrupt && a.fault.kind == kind) return &a;
  }
  return nullptr;
}

// Packs the state into 14 hex digits. A closed day with the drawer open gives "00088000000000";
// busy and offline together make the sixth digit 3.
std::string Fs600Simulator::Impl::statusDigits() const {
  int s[14] = {};
  const Printer& p = printer;
  if (p.paperOut) s[3] |= 1;
  if (p.dayOpen && !(p.dayDate == p.today())) s[3] |= 4;
  if (!p.dayOpen) s[3] |= 8;
  if (p.drawerOpen) s[4] |= 8;
  if (busyForever || !tickReached(NowTick(), busyUntil)) s[5] |= 1;
  if (offline) s[5] |= 2;
  if (kind != kNone) s[6] |= 2;
  std::string digits;
  for (const int v : s) digits += "0123456789ABCDEF"[v];
  return digits;
}

void Fs600Simulator::Impl::answer(std::string data, bool check, bool corrupt, bool junk, bool gap) {
  Bytes bytes;
  if (junk) bytes = {0x00, 0x55, 0xAA, '0', '7'};
  bytes.push_back(':');
  // Starts with both frame bytes; since XOR does not depend on order, the CR can be counted before
  // the data.
  std::uint8_t x = ':' ^ '\r';
  for (const char c : data) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    x ^= static_cast<std::uint8_t>(c);
  }
  bytes.push_back('\r');
  // The check byte follows the CR. XOR with a nonzero value makes sure that the corrupt byte
  // differs from the right one.
  if (check) bytes.push_back(static_cast<std::uint8_t>(corrupt ? x ^ 0x5A : x));
  if (!gap) {
    link.send(bytes, kAnswerDelayMs);
    return;
  }
  const std::size_t half = bytes.size() / 2;
  link.send(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half)),
            kAnswerDelayMs);
  link.send(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end()),
            kAnswerDelayMs + 300);
}

// Takes one whole request through a fixed order: record, choose faults, lose it if told to, answer
// status and ESC requests, then run the command, set the busy time and answer. What comes before
// run leaves the command undone; what comes after hides a command that was done.
void Fs600Simulator::Impl::onRequest(Fs600Request request) {
  requests.push_back(request);
  // Gives the three request forms one numbering, so that a fault can name any of them. ESC
  // requests share one number whatever their letter.
  const int command = request.lead == kFs   ? Fs600Command(request.letter, request.number)
                      : request.lead == kGs ? request.number
                                            : Fs600Command('p', 0);
  const bool status = request.lead == kGs;
  for (Armed& a : faults) {
    a.firing = false;
    if (a.left == 0) continue;
    // True means skip. A fault for any command leaves status requests alone, so polling does not
    // use it up; other faults need their exact command.
    if (a.fault.command == kAnyCommand ? status : a.fault.command != command) continue;
    // With occurrence 3 and times 2 the fault fires on the third and fourth matching requests.
    // Spent entries stay in the list but are skipped.
    if (++a.seen >= a.fault.occurrence) {
      a.firing = true;
      --a.left;
    }
  }
  if (firing(FaultKind::kLineDropped) != nullptr) return;
  if (Armed* a = firing(FaultKind::kPowerLoss)) {
    // The state is settled first; then the printer ignores the line for the fault's duration and
    // forgets any bytes it had begun to collect.
    powerLost();
    dead.start(a->fault.durationMs);
    rx.clear();
    return;
  }
  bool corrupt = false;
  for (const Armed& a : faults) corrupt = corrupt || (a.firing && a.corrupt);
  const bool junk = firing(FaultKind::kJunk) != nullptr;
  const bool gap = firing(FaultKind::kGap) != nullptr;
  if (status) {
    // Request 6 returns the full digits with a check byte, request 9 a single "1" for ready or "0"
    // for busy without one. Other numbers get no answer.
    if (request.number == 6) {
      std::string digits = statusDigits();
      if (firing(FaultKind::kShortStatus) != nullptr) digits.pop_back();
      answer(digits, true, corrupt, junk, gap);
    } else if (request.number == 9) {
      const bool busy = busyForever || !tickReached(NowTick(), busyUntil);
      answer(busy ? "0" : "1", false, false, junk, gap);
    }
    return;
  }
  // The drawer is served even when the printer is offline or out of paper. Letters other than 'p'
  // get the same fixed answer and change nothing.
  if (request.lead == kEsc) {
    if (request.letter == 'p') {
      printer.drawerOpen = true;
      note("GAVETA");
    }
    answer("0000000", false, false, false, false);
    return;
  }
  Outcome outcome;
  // An injected error takes the place of run, so the printer's state stays as it was.
  if (Armed* a = firing(FaultKind::kError)) {
    outcome.error = a->fault.error;
  } else if (offline) {
    outcome.error = kE6Offline;
  } else {
    outcome = run(request);
  }
  if (outcome.error == 0) {
    // The base time from the options plus the command's own, such as 200 ms for ending a coupon.
    // Errors leave the earlier busy time in force.
    busyUntil = NowTick() + printer.options.busyMs + outcome.busyMs;
    if (firing(FaultKind::kBusyForever) != nullptr) busyForever = true;
  }
  // The command has taken effect by now; sending it again would do it twice or meet the new state.
  if (firing(FaultKind::kAnswerLost) != nullptr) return;
  if (Armed* a = firing(FaultKind::kBabble)) {
    link.sendEndless({0x55, 0xAA, 0x33});
    deaf.start(a->fault.durationMs);
    SerialLink* l = &link;
    // Stops the noise when the deaf time ends. The callback needs nothing but the link.
    later(a->fault.durationMs, [l] { l->stopSending(); });
    return;
  }
  std::string data;
  // Register reads return their value bare when they succeed. All else starts with five error
  // digits and "00": error 78 gives "0007800", and opening coupon 12 gives "0000000" followed by
  // "0000012".
  if (request.letter == 'R' && outcome.error == 0) {
    data = outcome.answer;
  } else {
    data = Zeros(outcome.error, 5) + "00" + outcome.answer;
  }
  answer(data, true, corrupt, junk, gap);
}

// Ends whatever document was open. A coupon is counted and journaled as cancelled; a receipt or
// report just closes. The day stays open and the grand total is untouched, as sales enter it at
// endCoupon.
void Fs600Simulator::Impl::powerLost() {
  if (kind == kCoupon) {
    printer.cancellations += printer.subtotal();
    note("CANCELA CUPOM " + std::to_string(printer.coo));
  }
  kind = kNone;
  printer.doc = Doc::kNone;
  printer.items.clear();
  printer.totalled = false;
  printer.paid = 0;
}

// Tells why a document that needs a fiscal day cannot start, or nullopt if it can. It changes
// nothing; callers run openDay once their other checks have passed, so a refused request does not
// open the day.
std::optional<int> Fs600Simulator::Impl::fiscalDayCheck() const {
  const Printer& p = printer;
  if (p.paperOut) return kE6PaperEnd;
  if (p.reducedOn && *p.reducedOn == p.today() && !p.dayOpen) return kE6ReducedToday;
  if (p.dayOpen && !(p.dayDate == p.today())) return kE6ReductionDue;
  return std::nullopt;
}

// Does nothing if the day is open already. Call it before raising coo: firstCoo is taken as the
// next number, and register 27 counts back from it.
void Fs600Simulator::Impl::openDay() {
  if (printer.dayOpen) return;
  printer.dayOpen = true;
  printer.dayDate = printer.today();
  printer.firstCoo = printer.coo + 1;
  printer.dayStartGt = printer.gt;
  cashIn = cashOut = 0;
  note("ABERTURA");
}

// Gives the register's text. An empty result means there is no such register or index, and run
// turns it into error 40, so a known register must not return empty text.
std::string Fs600Simulator::Impl::reg(unsigned number, const std::string& index) const {
  const Printer& p = printer;
  const auto t = p.now();
  char when[32];
  switch (number) {
    case 1:
      return Zeros(p.gt, 18);
    case 2:
      return Zeros(p.dayStartGt, 18);
    case 8: {
      const int slot = SlotOfCode(Number(index));
      return slot < 0 ? std::string() : Zeros(p.slotTotals[slot], 14);
    }
    case 11:
      return Zeros(p.discounts, 14);
    case 12:
    case 23:
    case 55:
      return Zeros(0, 14);
    case 13:
      return Zeros(p.cancellations, 14);
    case 25:
      return Zeros(p.crz, 4);
    case 26:
      return Zeros(p.coo, 6);
    case 27:
      // The last number before the day's first document: with firstCoo 41 this gives 40. While
      // firstCoo is 0, the current counter stands in.
      return Zeros(p.firstCoo == 0 ? p.coo : p.firstCoo - 1, 6);
    case 47:
      return Zeros(kind == kCoupon ? p.subtotal() - p.couponDiscount : 0, 14);
    case 56:
      return std::to_string(kind);
    case 66:
      std::snprintf(when, sizeof when, "%02u%02u%04u%02u%02u%02u", t.day, t.month, t.year, t.hour,
                    t.minute, t.second);
      return when;
    case 78:
      return p.options.serial + "                    ";
    case 79:
      return "ECF-IF";
    case 80:
      return "DARUMA";
    case 81:
      return "FS600";
    case 83:
      return "010200";
    case 86:
      return "03";
    case 107:
      return Zeros(p.options.ecfNumber, 3);
    case 108:
      return daylight ? "1" : "0";
    case 125: {
      std::string table;
      for (std::size_t i = 0; i < 16; ++i) {
        // The table has 16 entries of five bytes. A rate of 1800 becomes "T1800"; an unset slot
        // becomes 0xFF and "0000", so the entries keep their places.
        const unsigned r = i < p.options.rates.size() ? p.options.rates[i] : 0;
        table += r != 0 ? "T" + Zeros(r, 4) : std::string("\xFF") + "0000";
      }
      return table;
    }
    case 138:
      return "1";
    default:
      return {};
  }
}

// Checks the whole record before it adds the item, so a refused item leaves the coupon as it was.
Outcome Fs600Simulator::Impl::sellItem(const std::string& data) {
  Printer& p = printer;
  if (kind != kCoupon) return fail(kE6CouponNotOpen);
  if (p.totalled) return fail(kE6NotSelling);
  // tax(2) quantity(7) price(8) "1" discount(11) length(2) code(14) unit(3) text
  if (data.size() < 47 || static_cast<std::uint8_t>(data.back()) != kMark) return fail(16);
  const int slot = SlotOfCode(Number(data.substr(0, 2)));
  const std::int64_t quantity = Number(data.substr(2, 7));
  const std::int64_t price = Number(data.substr(9, 8));
  const std::int64_t discount = Number(data.substr(18, 11));
  const std::int64_t length = Number(data.substr(29, 2));
  if (slot < 0 || quantity < 0 || price < 0 || discount < 0 || length < 0 || data[17] != '1') {
    return fail(kE6Digits);
  }
  const std::string text = data.substr(48, data.size() - 49);
  if (static_cast<std::int64_t>(text.size()) != length) return fail(16);
  // Slots 16 to 18, which come from codes 17, 19 and 21, carry no rate and skip this test.
  if (slot < 16 && (static_cast<std::size_t>(slot) >= p.options.rates.size() ||
                    p.options.rates[static_cast<std::size_t>(slot)] == 0)) {
    return fail(kE6NoRate);
  }
  // Covers the code, unit and text, from byte 31 up to the closing mark.
  for (const char c : data.substr(31, data.size() - 32)) {
    if (static_cast<std::uint8_t>(c) >= 0x7F) return fail(29);
  }
  // Quantity is in thousandths: 1500 at price 333 is 499.5, rounded to 500, and a discount of 50
  // leaves 450. The discount comes off after the rounding.
  const std::int64_t total =
      std::llround(static_cast<double>(quantity) * static_cast<double>(price) / 1000.0) - discount;
  // An item's number is its place in this list counted from 1. Cancelling sets a flag and does not
  // remove the entry, so later numbers hold.
  p.items.push_back({total, slot, false});
  std::string code = data.substr(31, 14);
  code.erase(0, code.find_first_not_of(' '));
  note("ITEM " + std::to_string(p.items.size()) + " " + code + " " + std::to_string(total));
  p.printed.push_back(text);
  return {0, {}, 20};
}

Outcome Fs600Simulator::Impl::payment(const std::string& data) {
  Printer& p = printer;
  if (kind != kCoupon) return fail(kE6CouponNotOpen);
  // Paid in full: the coupon waits for its end.
  if (!p.totalled || p.paid >= p.subtotal() - p.couponDiscount) return fail(kE6NotPaying);
  if (data.size() < 15 || static_cast<std::uint8_t>(data.back()) != kMark) return fail(16);
  const std::int64_t r = Number(data.substr(0, 2));
  const std::int64_t amount = Number(data.substr(2, 12));
  if (r < 0 || amount < 0) return fail(kE6Digits);
  if (paymentNames.count(static_cast<int>(r)) == 0) return fail(kE6PaymentNotProgrammed);
  if (amount == 0) return fail(kE6ZeroValue);
  p.paid += amount;
  // Payments on the same register add up, and a linked receipt must later name this sum.
  lastPayments[static_cast<int>(r)] += amount;
  note("PAGTO " + Zeros(r, 2) + " " + std::to_string(amount));
  return {0, {}, 20};
}

// Completes a paid coupon. The sale enters the grand total and the tax slots here, not as items
// are sold, so a coupon cancelled earlier leaves both alone.
Outcome Fs600Simulator::Impl::endCoupon(const std::string& data) {
  Printer& p = printer;
  if (kind != kCoupon) return fail(kE6CouponNotOpen);
  const std::int64_t total = p.subtotal() - p.couponDiscount;
  if (!p.totalled || p.paid < total) return fail(kE6NotEnding);
  if (data.empty() || static_cast<std::uint8_t>(data.back()) != kMark) return fail(16);
  p.gt += total;
  // Slots get the item totals before the coupon's discount, which is kept apart in discounts; the
  // slots therefore grow by total plus discount.
  for (const Item& i : p.items) {
    if (!i.cancelled) p.slotTotals[i.slot] += i.total;
  }
  p.discounts += p.couponDiscount;
  // Leaves out the first byte and the closing mark; the rest is printed line by line, split at CR
  // LF.
  const std::string text = data.substr(1, data.size() - 2);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    p.printed.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  // A total of 12345 prints as "TOTAL 123,45".
  p.printed.push_back("TOTAL " + std::to_string(total / 100) + "," + Zeros(total % 100, 2));
  note("CUPOM " + std::to_string(p.coo) + " " + std::to_string(total));
  kind = kNone;
  p.doc = Doc::kNone;
  // These fields, with lastPayments, let linkedReceipt recognise this coupon. lastPayments is
  // therefore kept here and emptied when the next coupon opens.
  p.lastWasCoupon = true;
  p.lastCouponTotal = total;
  p.lastCouponCoo = p.coo;
  p.items.clear();
  receiptsIssued.clear();
  return {0, "0" + Zeros(p.coo, 6), 200};
}

// Opens a receipt tied to a payment of the last coupon. The data holds the payment register in
// bytes 0-1, the coupon number in 4-9 and the amount in 10-21.
Outcome Fs600Simulator::Impl::linkedReceipt(const std::string& data) {
  Printer& p = printer;
  if (kind != kNone) return fail(kE6DocumentOpen);
  if (data.size() < 22) return fail(16);
  const int r = static_cast<int>(Number(data.substr(0, 2)));
  const std::int64_t number = Number(data.substr(4, 6));
  const std::int64_t amount = Number(data.substr(10, 12));
  const auto paid = lastPayments.find(r);
  // The coupon must be the latest one, the amount must equal all that was paid on this register,
  // and the register must not have had its receipt yet.
  if (!p.lastWasCoupon || number != p.lastCouponCoo || paid == lastPayments.end() ||
      amount != paid->second ||
      std::find(receiptsIssued.begin(), receiptsIssued.end(), r) != receiptsIssued.end()) {
    return fail(kE6ReceiptNotFound);
  }
  receiptsIssued.push_back(r);
  // The receipt uses up a number but leaves lastWasCoupon set, so a coupon paid on two registers
  // can have a receipt for each.
  ++p.coo;
  kind = kReceipt;
  p.doc = Doc::kNonFiscal;
  note("VINCULADO " + std::to_string(number) + " " + Zeros(r, 2));
  return {0, {}, 100};
}

// Prints text into an open receipt or report; want says which of the two must be open. A newline
// at the very end adds no empty line, while one in the middle of the text does: "A\n\nB" prints
// three.
Outcome Fs600Simulator::Impl::lines(const std::string& data, int want) {
  if (kind != want) return fail(want == kReceipt ? kE6ReceiptNotOpen : kE6ReportNotOpen);
  if (data.empty() || static_cast<std::uint8_t>(data.back()) != kMark) return fail(16);
  std::size_t start = 0;
  const std::string text = data.substr(0, data.size() - 1);
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    printer.printed.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  note("LINHAS");
  return {0, {}, 50};
}

// Puts cash in (supply) or takes it out. The data is 11 digits and the mark. It takes a document
// number but leaves no document open, and it ends the last coupon's right to linked receipts.
Outcome Fs600Simulator::Impl::cash(const std::string& data, bool supply) {
  Printer& p = printer;
  if (kind != kNone) return fail(kE6DocumentOpen);
  if (auto e = fiscalDayCheck()) return fail(*e);
  if (data.size() != 12 || static_cast<std::uint8_t>(data.back()) != kMark) return fail(16);
  const std::int64_t amount = Number(data.substr(0, 11));
  if (amount < 0) return fail(kE6Digits);
  if (amount == 0) return fail(kE6ZeroValue);
  openDay();
  ++p.coo;
  p.lastWasCoupon = false;
  (supply ? cashIn : cashOut) += amount;
  p.printed.push_back(std::string(supply ? "SUPRIMENTO " : "SANGRIA ") + std::to_string(amount));
  note(std::string(supply ? "SUPRIMENTO " : "SANGRIA ") + std::to_string(amount));
  return {0, {}, 200};
}

// Closes the fiscal day. It does not use fiscalDayCheck, which would refuse the very day whose
// reduction is overdue. A reduction without an open day is accepted too, unless one was already
// made today.
Outcome Fs600Simulator::Impl::reduction(const std::string& data) {
  Printer& p = printer;
  if (kind != kNone) return fail(kE6DocumentOpen);
  if (p.reducedOn && *p.reducedOn == p.today() && !p.dayOpen) return fail(kE6ReducedToday);
  const auto t = p.now();
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02u%02u%02u", t.day, t.month, t.year % 100);
  if (data.size() != 12 || Number(data) < 0) return fail(kE6Digits);
  // The first six digits must be the printer's own date as day, month and year, so 5 March 2024 is
  // "050324". The other six must be digits but are not compared.
  if (data.substr(0, 6) != expected) return fail(kE6DateMismatch);
  ++p.coo;
  ++p.crz;
  p.dayOpen = false;
  // Together with the closed day, this makes fiscalDayCheck refuse new documents until the
  // printer's date changes.
  p.reducedOn = p.today();
  std::fill(std::begin(p.slotTotals), std::end(p.slotTotals), 0);
  p.cancellations = 0;
  p.discounts = 0;
  p.dayStartGt = p.gt;
  p.lastWasCoupon = false;
  p.printed.push_back("REDUCAO Z " + std::to_string(p.crz));
  note("REDUCAOZ " + std::to_string(p.crz));
  return {0, {}, 1000};
}

// Carries out one FS request: 'R' reads registers, 'C' sets up the printer, 'F' handles documents.
// In most branches the open document is checked before the data, which decides the error when both
// are wrong.
Outcome Fs600Simulator::Impl::run(const Fs600Request& r) {
  Printer& p = printer;
  const std::string& data = r.data;
  if (r.letter == 'R') {
    if (r.number != 200 && r.number != 201) return fail(kE6Unsupported);
    if (data.size() < 3) return fail(16);
    const std::int64_t n = Number(data.substr(0, 3));
    const std::string value = reg(static_cast<unsigned>(n), data.substr(3));
    if (n < 0 || value.empty()) return fail(40);
    // The answer repeats the request's number as one byte and the three register digits before the
    // value: register 25 at 7 reductions reads "025" and "0007" after that byte.
    return {0, std::string(1, static_cast<char>(r.number)) + data.substr(0, 3) + value, 0};
  }
  if (r.letter == 'C') {
    // Settings need all documents closed, except for the operator line, which may change at any
    // time.
    if (kind != kNone && r.number != 209) return fail(kE6DocumentOpen);
    switch (r.number) {
      case 200:
        if (data != "0" && data != "1") return fail(59);
        daylight = data == "1";
        note(std::string("HORARIO VERAO ") + data);
        return {};
      case 203:
      case 205: {
        // Two digits of register and a name field of 15, whose trailing blanks are dropped before
        // it is stored.
        if (data.size() != 17) return fail(16);
        const std::int64_t n = Number(data.substr(0, 2));
        if (n < 1) return fail(41);
        std::string name = data.substr(2);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (r.number == 203) {
          paymentNames[static_cast<int>(n)] = name;
          note("PAGAMENTO " + Zeros(n, 2) + " " + name);
        } else {
          note("COMPROVANTE " + Zeros(n, 2) + " " + name);
        }
        return {};
      }
      case 209:
        if (data.size() > 20) return fail(16);
        p.operatorLine = data;
        note("OPERADOR " + data);
        return {};
      default:
        return fail(kE6Unsupported);
    }
  }
  if (r.letter != 'F') return fail(kE6Unsupported);
  switch (r.number) {
    case 200: {
      if (kind != kNone) return fail(kind == kCoupon ? kE6CouponOpen : kE6DocumentOpen);
      if (auto e = fiscalDayCheck()) return fail(*e);
      // Four fields means exactly three 0xFF marks; the first field is the consumer.
      if (Fields(data).size() != 4) return fail(16);
      openDay();
      kind = kCoupon;
      p.doc = Doc::kCoupon;
      // Raised after openDay, so this coupon becomes the day's first document if the day was
      // closed.
      ++p.coo;
      p.items.clear();
      p.totalled = false;
      p.couponDiscount = 0;
      p.paid = 0;
      // From here on the previous coupon can get no more linked receipts.
      p.lastWasCoupon = false;
      lastPayments.clear();
      const std::string consumer = Fields(data)[0];
      note("ABRE " + std::to_string(p.coo) + (consumer.empty() ? "" : " " + consumer));
      return {0, "0" + Zeros(p.coo, 6), 100};
    }
    case 201:
      return sellItem(data);
    case 203: {
      if (kind != kCoupon || p.totalled) return fail(kE6NotSelling);
      std::int64_t n = Number(data);
      if (n < 0 || data.size() != 3) return fail(kE6Digits);
      // "000" stands for the last item sold. If that one is already cancelled the request fails;
      // it does not move on to the item before. With no items n stays 0 and the next test refuses
      // it.
      if (n == 0) n = static_cast<std::int64_t>(p.items.size());
      if (n < 1 || static_cast<std::size_t>(n) > p.items.size()) return fail(kE6ItemNotSold);
      Item& item = p.items[static_cast<std::size_t>(n - 1)];
      if (item.cancelled) return fail(kE6ItemCancelled);
      item.cancelled = true;
      p.cancellations += item.total;
      note("CANCELA ITEM " + std::to_string(n));
      return {};
    }
    case 206: {
      if (kind != kCoupon) return fail(kE6CouponNotOpen);
      if (p.totalled) return fail(kE6NotTotalling);
      if (data.size() != 13 || data[0] != '1') return fail(16);
      const std::int64_t discount = Number(data.substr(1));
      if (discount < 0) return fail(kE6Digits);
      // A discount equal to the subtotal is allowed; the coupon can then be ended without a
      // payment.
      if (discount > p.subtotal()) return fail(117);
      p.couponDiscount = discount;
      p.totalled = true;
      note("TOTALIZA " + std::to_string(p.subtotal() - discount));
      return {0, {}, 50};
    }
    case 209:
      return payment(data);
    case 210:
      return endCoupon(data);
    // Cancels the open coupon, before or after totalling; one that has ended cannot be cancelled
    // here. The cancellation takes a number of its own, so cancelling coupon 41 leaves the counter
    // at 42.
    case 211: {
      if (kind != kCoupon) return fail(kE6CouponNotOpen);
      const std::int64_t amount = p.subtotal() - p.couponDiscount;
      p.cancellations += amount;
      note("CANCELA CUPOM " + std::to_string(p.coo));
      kind = kNone;
      p.doc = Doc::kNone;
      p.items.clear();
      ++p.coo;
      return {0, "0000000000000" + Zeros(amount, 12), 100};
    }
    case 212:
      return linkedReceipt(data);
    case 213:
      return lines(data, kReceipt);
    case 231:
      return lines(data, kReport);
    case 214:
    // Closing takes no document number, as opening the receipt or report already took one.
    case 232: {
      const int want = r.number == 214 ? kReceipt : kReport;
      if (kind != want) return fail(want == kReceipt ? kE6ReceiptNotOpen : kE6ReportNotOpen);
      kind = kNone;
      p.doc = Doc::kNone;
      note(want == kReceipt ? "FECHA VINCULADO" : "FECHA RELATORIO");
      return {};
    }
    case 227:
      return cash(data, false);
    case 236:
      return cash(data, true);
    case 230: {
      if (kind != kNone) return fail(kE6DocumentOpen);
      if (auto e = fiscalDayCheck()) return fail(*e);
      if (data != "02") return fail(129);
      openDay();
      ++p.coo;
      p.lastWasCoupon = false;
      kind = kReport;
      p.doc = Doc::kNonFiscal;
      note("RELATORIO");
      return {0, {}, 100};
    }
    // Does without fiscalDayCheck and openDay, so it still works when a reduction is due or
    // already made, and it does not start a day.
    case 233:
      if (kind != kNone) return fail(kE6DocumentOpen);
      if ((data.size() != 13 && data.size() != 9) || data[0] != '3' || Number(data) < 0) {
        return fail(kE6Digits);
      }
      ++p.coo;
      p.lastWasCoupon = false;
      p.printed.push_back("LEITURA DA MEMORIA FISCAL");
      note("LEITURAMF " + data.substr(1));
      return {0, {}, 500};
    case 234:
      return reduction(data);
    // This reading opens the day if it is closed, like a first sale would, but leaves no document
    // open.
    case 235:
      if (kind != kNone) return fail(kE6DocumentOpen);
      if (auto e = fiscalDayCheck()) return fail(*e);
      if (data != "0") return fail(16);
      openDay();
      ++p.coo;
      p.lastWasCoupon = false;
      p.printed.push_back("LEITURA X");
      note("LEITURAX");
      return {0, {}, 500};
    default:
      return fail(kE6Unsupported);
  }
}

// The public face -------------------------------------------------------------------

void Fs600Simulator::inject(const Fault& fault) {
  Impl::Armed a;
  a.fault = fault;
  a.left = fault.times;
  impl_->faults.push_back(a);
}
// Spoils the check byte of one answer, at the given matching request. The command uses the
// numbering of onRequest. Answers that carry no check byte, such as status 9, come out unchanged.
void Fs600Simulator::corruptAnswer(int command, unsigned occurrence) {
  Impl::Armed a;
  a.fault.command = command;
  a.fault.occurrence = occurrence;
  a.corrupt = true;
  a.left = 1;
  impl_->faults.push_back(a);
}
// An outage that has started, the offline state and the normal busy time all stay as they are.
void Fs600Simulator::clearFaults() {
  impl_->faults.clear();
  impl_->busyForever = false;
}
void Fs600Simulator::setPaperOut(bool out) { impl_->printer.paperOut = out; }
void Fs600Simulator::setOffline(bool offline) { impl_->offline = offline; }
void Fs600Simulator::setDateOffsetDays(int days) { impl_->printer.dateOffsetDays = days; }
void Fs600Simulator::setDrawerOpen(bool open) { impl_->printer.drawerOpen = open; }
bool Fs600Simulator::drawerOpen() const { return impl_->printer.drawerOpen; }
const std::vector<std::string>& Fs600Simulator::printed() const { return impl_->printer.printed; }
const std::vector<std::string>& Fs600Simulator::journal() const { return impl_->printer.journal; }
const std::vector<Fs600Request>& Fs600Simulator::requests() const { return impl_->requests; }
// Counts requests received, whether or not they succeeded or were lost to a fault.
unsigned Fs600Simulator::timesRun(char letter, int number) const {
  unsigned n = 0;
  for (const auto& r : impl_->requests) n += r.letter == letter && r.number == number;
  return n;
}
// rfind from position 0 tests whether the entry starts with the prefix; an empty prefix counts the
// whole journal.
std::size_t Fs600Simulator::journalCount(const std::string& prefix) const {
  std::size_t n = 0;
  for (const auto& e : impl_->printer.journal) n += e.rfind(prefix, 0) == 0;
  return n;
}
int Fs600Simulator::openDocument() const { return impl_->kind; }
bool Fs600Simulator::dayOpen() const { return impl_->printer.dayOpen; }
std::uint32_t Fs600Simulator::coo() const { return impl_->printer.coo; }
std::uint32_t Fs600Simulator::crz() const { return impl_->printer.crz; }
std::int64_t Fs600Simulator::grandTotal() const { return impl_->printer.gt; }
std::int64_t Fs600Simulator::cashIn() const { return impl_->cashIn; }
std::int64_t Fs600Simulator::cashOut() const { return impl_->cashOut; }
bool Fs600Simulator::daylight() const { return impl_->daylight; }
std::string Fs600Simulator::operatorLine() const { return impl_->printer.operatorLine; }
// Gives an empty string for a register without a name.
std::string Fs600Simulator::paymentName(int reg) const {
  const auto it = impl_->paymentNames.find(reg);
  return it == impl_->paymentNames.end() ? std::string() : it->second;
}

}  // namespace kx::testing::daruma
