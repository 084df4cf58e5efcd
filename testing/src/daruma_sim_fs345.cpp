// The FS-345's protocol on the simulated printer: requests read by each
// command's size, answers framed ':' ... CR, the status with its busy bits,
// the MFD probe, and the faults.
#include <cstdio>

#include "daruma_sim_impl.h"
#include "kx/platform/clock.h"

namespace kx::testing::daruma {
namespace {

using kx::platform::tickReached;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kGs = 0x1D;
constexpr std::uint8_t kFs = 0x1C;
// An unfinished request older than this is thrown away, but not until the next byte arrives; no
// timer clears it.
constexpr std::uint32_t kRequestGapMs = 500;
constexpr std::uint32_t kAnswerDelayMs = 2;

// Data sizes of the commands with fixed data; -1: ended by a mark.
int DataSize(std::uint8_t command) {
  switch (command) {
    case 112:
      return 3;
    case 205:
      return 3;
    case 208:
      return 12;
    case 209:
      return 13;
    case 218:
      return 21;
    case 219:
      return 20;
    case 228:
      return 40;
    case 241:
      return 13;
    case 213:
    case 223:
    case 242:
    case 243:
      return -1;
    default:
      return 0;
  }
}

}  // namespace

Simulator::Impl::Impl(SerialLink& l, Options o) : link(l), printer(o) {}

Simulator::Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}

Simulator::~Simulator() = default;

// Returns the length of the request at the front of rx, or 0 while bytes are still missing. The
// lead byte picks the rule: FS takes 7 bytes, GS takes 2, ESC takes the size of its command. ESC
// 208 has 12 data bytes, so it is complete at 14.
std::size_t Simulator::Impl::requestComplete() const {
  if (rx.empty()) return 0;
  if (rx[0] == kFs) return rx.size() >= 7 ? 7 : 0;
  if (rx.size() < 2) return 0;
  if (rx[0] == kGs) return 2;
  const int size = DataSize(rx[1]);
  if (size >= 0) return rx.size() >= 2 + static_cast<std::size_t>(size) ? 2 + size : 0;
  // Commands without a fixed size run until their mark. As onByte asks after each byte, the first
  // mark received ends the request, so the mark cannot occur inside the data.
  const std::uint8_t end = rx[1] == 213 ? '\n' : 0xFF;
  return rx.size() > 2 && rx.back() == end ? rx.size() : 0;
}

void Simulator::Impl::onByte(std::uint8_t byte) {
  const std::uint32_t now = NowTick();
  if (dead.holds(now)) return;
  if (deaf.holds(now)) return;
  if (!rx.empty() && tickReached(now, lastByte + kRequestGapMs)) rx.clear();
  lastByte = now;
  // A request starts with its lead byte; anything else between requests is noise.
  if (rx.empty() && byte != kEsc && byte != kGs && byte != kFs) return;
  rx.push_back(byte);
  if (requestComplete() != 0) onRequest();
}

// Finds the first fault of this kind that fires for the current request. The firing flags are set
// by the loop in onRequest, so a call before that loop would see the previous request's flags.
Simulator::Impl::Armed* Simulator::Impl::fault(FaultKind kind, int command) {
  for (Armed& a : faults) {
    if (a.firing && a.fault.kind == kind &&
        (a.fault.command == kAnyCommand || a.fault.command == command)) {
      return &a;
    }
  }
  return nullptr;
}

// Packs the printer's state into 12 hex digits, one per group of four bits. Paper out with the day
// closed gives "180000000000"; a busy printer with an open coupon has 1 + 4 = 5 in the fourth
// digit.
std::string Simulator::Impl::statusDigits() const {
  int s[12] = {};
  const Printer& p = printer;
  if (p.paperOut) s[0] |= 1;
  if (p.drawerOpen) s[0] |= 8;
  // The day is still open but the printer's date has moved on, so the reduction is due.
  const bool due = p.dayOpen && !(p.dayDate == p.today());
  if (due) s[1] |= 2;
  if (!p.dayOpen) s[1] |= 8;
  const bool busy = busyForever || !tickReached(NowTick(), busyUntil);
  if (busy) {
    s[3] |= 1;
    s[7] |= 1;
  }
  if (p.doc == Doc::kCoupon) s[3] |= 4;
  if (p.doc == Doc::kNonFiscal) s[3] |= 8;
  std::string digits;
  for (const int v : s) digits += "0123456789ABCDEF"[v];
  return digits;
}

// Frames the data and sends it, in two halves 300 ms apart when gap is set: ":E14" plus CR is 5
// bytes, so ":E" goes first. The junk bytes hold no ':' and stand before the real start of the
// frame.
void Simulator::Impl::answer(const std::string& data, std::uint32_t delayMs, bool gap, bool junk) {
  Bytes bytes;
  if (junk) bytes = {0x00, 0x55, 0xAA, '0', '7'};
  bytes.push_back(':');
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back('\r');
  if (!gap) {
    link.send(bytes, delayMs);
    return;
  }
  const std::size_t half = bytes.size() / 2;
  link.send(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half)), delayMs);
  link.send(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end()), delayMs + 300);
}

// Needs a complete request in rx, as onByte ensures. The request is recorded before the faults are
// looked at, so even one that gets dropped shows in requests().
void Simulator::Impl::onRequest() {
  const std::size_t size = requestComplete();
  Request request;
  const bool probe = rx[0] == kFs;
  request.command = probe ? 0 : rx[1];
  request.data.assign(rx.begin() + (probe ? 1 : 2), rx.begin() + static_cast<std::ptrdiff_t>(size));
  rx.erase(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(size));
  requests.push_back(request);

  // The probe is handled before the fault loop, so it neither triggers a fault nor counts as an
  // occurrence. Without the mfd option it stays unanswered.
  if (probe) {
    if (!printer.options.mfd) return;
    // The literal is in two pieces because a hex escape takes in all hex digits that follow it;
    // joined, the 138 would become part of the escape.
    const std::string data =
        "\xC8"
        "138";
    // The check is the XOR of ':', the data and CR. Here 0x37 from the two frame bytes and 0xF2
    // from the data give 0xC5.
    std::uint8_t check = ':' ^ '\r';
    for (const char c : data) check ^= static_cast<std::uint8_t>(c);
    Bytes bytes = {':'};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back('\r');
    bytes.push_back(check);
    link.send(bytes, kAnswerDelayMs);
    return;
  }

  const int command = request.command;
  for (Armed& a : faults) {
    a.firing = false;
    if (a.fault.command != kAnyCommand && a.fault.command != command) continue;
    // Faults for any command skip the status request, so polling does not use them up. A fault
    // meant for the status must name 255.
    if (a.fault.command == kAnyCommand && command == 255) continue;
    if (a.left == 0) continue;
    // A fault fires from its given occurrence on, until left runs out: occurrence 2 with times 1
    // fires on the second match and then stays silent.
    if (++a.seen >= a.fault.occurrence) {
      a.firing = true;
      --a.left;
    }
  }

  if (Armed* a = fault(FaultKind::kLineDropped, command)) {
    (void)a;
    return;
  }
  if (Armed* a = fault(FaultKind::kPowerLoss, command)) {
    printer.powerLost();
    dead.start(a->fault.durationMs);
    rx.clear();
    return;
  }
  // The status is answered even while busy and does not lengthen the busy time.
  if (command == 255) {
    std::string digits = statusDigits();
    if (fault(FaultKind::kShortStatus, 255) != nullptr) digits.pop_back();
    answer(digits, kAnswerDelayMs, false, false);
    return;
  }
  Outcome outcome;
  if (Armed* a = fault(FaultKind::kError, command)) {
    outcome.error = a->fault.error;
  } else {
    // The end mark is the frame's, not the command's data.
    std::vector<std::uint8_t> data = request.data;
    if (DataSize(request.command) < 0 && request.command != 213) data.pop_back();
    outcome = printer.run(request.command, data);
  }
  // A refused command adds no busy time. Once set, busyForever lasts until clearFaults.
  if (outcome.error == 0) {
    busyUntil = NowTick() + printer.options.busyMs + outcome.busyMs;
    if (fault(FaultKind::kBusyForever, command) != nullptr) busyForever = true;
  }
  // The command has already run by now, unlike with kLineDropped: the caller hears nothing, yet
  // the printer's state has changed.
  if (fault(FaultKind::kAnswerLost, command) != nullptr) return;
  if (Armed* a = fault(FaultKind::kBabble, command)) {
    link.sendEndless({0x55, 0xAA, 0x33});
    deaf.start(a->fault.durationMs);
    SerialLink* l = &link;
    later(a->fault.durationMs, [l] { l->stopSending(); });
    return;
  }
  char error[16];
  std::snprintf(error, sizeof error, "E%02d", outcome.error);
  answer(outcome.error != 0 ? std::string(error) : outcome.answer, kAnswerDelayMs,
         fault(FaultKind::kGap, command) != nullptr, fault(FaultKind::kJunk, command) != nullptr);
}

// The public face -------------------------------------------------------------------

void Simulator::inject(const Fault& fault) {
  Impl::Armed a;
  a.fault = fault;
  a.left = fault.times;
  impl_->faults.push_back(a);
}
// Also ends an endless busy state, but an outage that has already started runs on to its end.
void Simulator::clearFaults() {
  impl_->faults.clear();
  impl_->busyForever = false;
}
void Simulator::setPaperOut(bool out) { impl_->printer.paperOut = out; }
void Simulator::setDateOffsetDays(int days) { impl_->printer.dateOffsetDays = days; }
void Simulator::setDrawerOpen(bool open) { impl_->printer.drawerOpen = open; }
bool Simulator::drawerOpen() const { return impl_->printer.drawerOpen; }
// This and the next two return references to the live lists, which grow as requests arrive and
// last no longer than the simulator.
const std::vector<std::string>& Simulator::printed() const { return impl_->printer.printed; }
const std::vector<std::string>& Simulator::journal() const { return impl_->printer.journal; }
const std::vector<Request>& Simulator::requests() const { return impl_->requests; }
// Counts requests received, including those that a fault dropped or the printer refused.
unsigned Simulator::timesRun(std::uint8_t command) const {
  unsigned n = 0;
  for (const Request& r : impl_->requests) n += r.command == command;
  return n;
}
std::size_t Simulator::journalCount(const std::string& prefix) const {
  std::size_t n = 0;
  for (const auto& e : impl_->printer.journal) n += e.rfind(prefix, 0) == 0;
  return n;
}
Doc Simulator::doc() const { return impl_->printer.doc; }
bool Simulator::dayOpen() const { return impl_->printer.dayOpen; }
bool Simulator::reducedToday() const {
  return impl_->printer.reducedOn && *impl_->printer.reducedOn == impl_->printer.today();
}
std::uint32_t Simulator::coo() const { return impl_->printer.coo; }
std::uint32_t Simulator::crz() const { return impl_->printer.crz; }
std::int64_t Simulator::grandTotal() const { return impl_->printer.gt; }
// What the grand total has gained since the value kept in dayStartGt.
std::int64_t Simulator::dayTotal() const { return impl_->printer.gt - impl_->printer.dayStartGt; }
std::int64_t Simulator::cancellations() const { return impl_->printer.cancellations; }
std::int64_t Simulator::discounts() const { return impl_->printer.discounts; }
std::string Simulator::operatorLine() const { return impl_->printer.operatorLine; }
std::array<char, 50> Simulator::config() const { return impl_->printer.config; }
std::int64_t Simulator::couponSubtotal() const { return impl_->printer.subtotal(); }

}  // namespace kx::testing::daruma
