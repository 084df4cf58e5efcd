// The Bematech frames on the simulated printer: requests read by their
// length and sum, the acknowledgement, the fixed-length answer and status,
// and the faults.
#include <cstdio>

#include "bematech_sim_impl.h"
#include "kx/platform/clock.h"
#include "kx/platform/serial.h"

namespace kx::testing::bematech {
namespace {

using kx::platform::tickReached;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint32_t kByteGapMs = 500;
constexpr std::uint32_t kAnswerDelayMs = 5;
constexpr std::uint32_t kModemOn = kx::platform::kModemDsr | kx::platform::kModemCts;

}  // namespace

Dialect Mp2550() { return Dialect{}; }

// The older dialect differs in the lead byte expected at rx[3], in a two-byte status, and in
// olderSet, which makes Machine::run ask runOlder first.
Dialect Mp20() {
  Dialect d;
  d.name = "MP-20 FI II";
  d.lead = 0x1B;
  d.statusLength = 2;
  d.olderSet = true;
  return d;
}

Simulator::Impl::Impl(SerialLink& l, Options o) : link(l), machine(o) {
  if (link.hasModemLines()) link.setModemStatus(kModemOn);
}

Simulator::Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}

Simulator::~Simulator() = default;

// Collects one frame: STX, a two-byte length with the low byte first, then that many bytes, the
// last two being the sum. A frame is complete at length + 3 bytes, so 02 04 00 1B 1D 38 00 has
// length 4 and ends at its seventh byte.
void Simulator::Impl::onByte(std::uint8_t byte) {
  const std::uint32_t now = NowTick();
  if (dead.holds(now)) return;
  // A pause of 500 ms inside a frame drops the partial frame, so a request cut short can't swallow
  // the start of the next one.
  if (!rx.empty() && tickReached(now, lastByte + kByteGapMs)) rx.clear();
  lastByte = now;
  if (rx.empty() && byte != kStx) return;
  rx.push_back(byte);
  if (rx.size() < 3) return;
  const std::size_t length = static_cast<std::size_t>(rx[1] | rx[2] << 8);
  // Four is the least that holds a lead, a command and the two sum bytes; onFrame relies on it
  // when it subtracts 5 from the size and reads rx[4].
  if (length < 4 || length > 1100) {
    rx.clear();
    return;
  }
  if (rx.size() == length + 3) {
    onFrame();
    // Cleared after the call because onFrame reads rx, and here so that each of its early returns
    // also leaves the buffer empty.
    rx.clear();
  }
}

void Simulator::Impl::onFrame() {
  // Leaves out STX, the two length bytes and the two sum bytes. For 02 04 00 1B 1D 38 00 that
  // gives n = 2, and the sum 1B + 1D = 38 matches the check.
  const std::size_t n = rx.size() - 5;
  std::uint32_t sum = 0;
  for (std::size_t i = 3; i < 3 + n; ++i) sum += rx[i];
  const std::uint16_t check = static_cast<std::uint16_t>(rx[3 + n] | rx[4 + n] << 8);
  if (static_cast<std::uint16_t>(sum) != check || n < 2) {
    link.send({kNak}, machine.options.dialect.ackDelayMs);
    return;
  }
  Request request;
  request.command = rx[4];
  request.params.assign(rx.begin() + 5, rx.begin() + 3 + static_cast<std::ptrdiff_t>(n));
  const bool leadOk = rx[3] == machine.options.dialect.lead;
  // Recorded before the faults act, so requests() also shows a command that was silenced or
  // refused; a frame with a bad sum never gets this far.
  requests.push_back(request);
  faults.count(static_cast<int>(request.command));
  std::uint32_t ackDelay = machine.options.dialect.ackDelayMs;
  // The faults from here to the power loss return before machine.run, so the command has no effect
  // on the fiscal state. Those tested after the run spoil just the reply, and the command stays
  // done.
  if (fault(FaultKind::kSilence) != nullptr) return;
  if (fault(FaultKind::kNak) != nullptr) {
    link.send({kNak}, ackDelay);
    return;
  }
  if (Armed* a = fault(FaultKind::kLinesLow)) {
    link.setModemStatus(0);
    // The delayed call captures the link's address rather than this, so it doesn't reach into the
    // Impl.
    SerialLink* l = &link;
    later(a->fault.durationMs, [l] { l->setModemStatus(kModemOn); });
    return;
  }
  if (Armed* a = fault(FaultKind::kPowerLoss)) {
    machine.powerLost();
    dead.start(a->fault.durationMs);
    return;
  }
  if (Armed* a = fault(FaultKind::kLate)) ackDelay += a->fault.durationMs;
  Result result;
  if (Armed* a = fault(FaultKind::kRefused)) {
    // A refusal replaces the run: the machine is left as it was, yet the host still gets an ACK
    // and a status.
    result.error = a->fault.error;
  } else if (!leadOk) {
    result.error = 141;
  } else {
    result = machine.run(request.command, request.params);
    requests.back().ran = result.error == 0;
  }
  std::uint8_t st2 = 0;
  if (result.error != 0) {
    st2 |= 0x01;
    result.data.clear();
  }
  Bytes data(result.data.begin(), result.data.end());
  // Error 141 goes out as 8D 00 in the last two bytes. A dialect with statusLength 2 loses both in
  // the resize, and its host learns of the error just from bit 0 of st2.
  Bytes status = {machine.st1(), st2, static_cast<std::uint8_t>(result.error & 0xFF),
                  static_cast<std::uint8_t>(result.error >> 8)};
  status.resize(machine.options.dialect.statusLength, 0);
  // The machine's busy time holds back the answer but not the ACK: a reduction with busyMs 3000
  // answers 3005 ms after its ACK is due.
  const std::uint32_t delay = ackDelay + kAnswerDelayMs + result.busyMs;

  if (fault(FaultKind::kNoise) != nullptr) link.send({0x55, 0xAA, 0x31}, ackDelay);
  if (fault(FaultKind::kAckLost) == nullptr) link.send({kAck}, ackDelay);
  if (fault(FaultKind::kAnswerLost) != nullptr) return;
  // Halving rounds down, so a nine-byte total is cut to four bytes, and the status still follows.
  if (fault(FaultKind::kShortAnswer) != nullptr && !data.empty()) {
    data.resize(data.size() / 2);
  }
  // The listed variables are ones that Machine::variable builds with Bcd. Flags and text are left
  // out, since 0xFF there wouldn't be a broken digit.
  const bool bcdAnswer =
      request.command == 26 || request.command == 29 ||
      (request.command == 35 && request.params.size() == 1 &&
       std::string("\x03\x06\x09\x0A\x0E\x0F\x17\x1A\x1B\x29").find(request.params[0]) !=
           std::string::npos);
  if (fault(FaultKind::kNonBcd) != nullptr && bcdAnswer && !data.empty()) {
    for (auto& b : data) b = 0xFF;
  }
  Bytes answer = data;
  if (fault(FaultKind::kStatusLost) == nullptr)
    answer.insert(answer.end(), status.begin(), status.end());
  if (!answer.empty()) link.send(answer, delay);
}

// The public face -------------------------------------------------------------------

void Simulator::inject(const Fault& fault) { impl_->faults.arm(fault); }
void Simulator::clearFaults() { impl_->faults.clear(); }
void Simulator::setPaperLow(bool low) { impl_->machine.paperLow = low; }
void Simulator::setPaperOut(bool out) { impl_->machine.paperOut = out; }
void Simulator::setDrawerOpen(bool open) { impl_->machine.drawerOpen = open; }
void Simulator::setIntervention(bool on) { impl_->machine.intervention = on; }
void Simulator::insertCheque(bool in) { impl_->machine.chequeIn = in; }
// Runs the reduction on the machine directly, so it leaves no entry in requests() and meets no
// fault. The result is dropped: a second reduction on the same date changes nothing.
void Simulator::reduceElsewhere() { impl_->machine.run(5, {}); }
void Simulator::setDateOffsetDays(int days) { impl_->machine.dateOffsetDays = days; }
const std::vector<std::string>& Simulator::journal() const { return impl_->machine.journal; }
std::size_t Simulator::journalCount(const std::string& prefix) const {
  return sim::CountStartingWith(journal(), prefix);
}
const std::vector<std::string>& Simulator::printed() const { return impl_->machine.printed; }
const std::vector<Request>& Simulator::requests() const { return impl_->requests; }
unsigned Simulator::timesRun(unsigned command) const {
  return sim::TimesRun(impl_->requests, command);
}
bool Simulator::couponOpen() const { return impl_->machine.doc == Doc::kCoupon; }
bool Simulator::nonFiscalOpen() const {
  return impl_->machine.doc == Doc::kReport || impl_->machine.doc == Doc::kLinked;
}
// movementDay is 0 between a reduction and the next movement.
bool Simulator::dayOpen() const { return impl_->machine.movementDay != 0; }
bool Simulator::daylight() const { return impl_->machine.daylight; }
std::uint32_t Simulator::coo() const { return impl_->machine.coo; }
std::uint32_t Simulator::crz() const { return impl_->machine.crz; }
std::uint64_t Simulator::grandTotal() const { return impl_->machine.gt; }
std::int64_t Simulator::couponSubtotal() const { return impl_->machine.subtotalAnswer(); }
std::vector<unsigned> Simulator::rates() const { return impl_->machine.rates; }
std::vector<std::string> Simulator::totalisers() const { return impl_->machine.totalisers; }
std::string Simulator::lastCheque() const { return impl_->machine.lastCheque; }

}  // namespace kx::testing::bematech
