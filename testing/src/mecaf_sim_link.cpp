// The Mecaf frames on the simulated printer: requests read up to ETX and
// their check, answers framed with the request's sequence, the cached answer
// of a repeated frame, the acknowledgement frame and the faults.
#include <cstdio>

#include "kx/platform/clock.h"
#include "kx/platform/serial.h"
#include "mecaf_sim_impl.h"

namespace kx::testing::mecaf {
namespace {

using kx::platform::tickReached;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint32_t kByteGapMs = 500;
constexpr std::uint32_t kAnswerDelayMs = 2;
constexpr std::uint32_t kModemOn = kx::platform::kModemDsr | kx::platform::kModemCts;

std::uint8_t Xor(const Bytes& bytes) {
  std::uint8_t x = 0;
  for (const std::uint8_t b : bytes) x ^= b;
  return x;
}

}  // namespace

// Builds STX, sequence, status, then four zeros and the text unless the status is ACK or NAK, then
// ETX and the check. An ACK for sequence 0x20 is 02 20 06 03 27, the last byte being the XOR of
// the four before it.
Bytes AnswerFrame(std::uint8_t sequence, std::uint8_t status, const std::string& text) {
  Bytes frame;
  frame.reserve(text.size() + 9);
  frame.push_back(kStx);
  frame.push_back(sequence);
  frame.push_back(status);
  if (status != kAck && status != kNak) {
    for (int i = 0; i < 4; ++i) frame.push_back('0');
    for (const char c : text) frame.push_back(static_cast<std::uint8_t>(c));
  }
  frame.push_back(kEtx);
  frame.push_back(Xor(frame));
  return frame;
}

Simulator::Impl::Impl(SerialLink& l, Options o) : link(l), machine(o) {
  // DSR and CTS are raised at the start and given back with the same value when a kDsrLow fault
  // runs out.
  if (link.hasModemLines()) link.setModemStatus(kModemOn);
}

Simulator::Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}

Simulator::~Simulator() = default;

void Simulator::Impl::onByte(std::uint8_t byte) {
  const std::uint32_t now = sim::NowTick();
  // Bytes that arrive during an outage are thrown away, not kept for later, so the host has to
  // send the request again.
  if (dead.holds(now)) return;
  if (deaf.holds(now)) return;
  // A request whose bytes stop is dropped: the printer waits no longer.
  if (!rx.empty() && tickReached(now, lastByte + kByteGapMs)) {
    rx.clear();
    expectCheck = false;
  }
  lastByte = now;
  // Between frames, anything before an STX is ignored as noise.
  if (rx.empty() && byte != kStx) return;
  rx.push_back(byte);
  // The byte after ETX is the check whatever its value, so it is handled before the ETX test; a
  // check that happens to be 0x03 must not be taken for another ETX. rx is cleared after onFrame
  // because onFrame still reads it.
  if (expectCheck) {
    expectCheck = false;
    onFrame();
    rx.clear();
    return;
  }
  if (byte == kEtx) expectCheck = true;
}

// Works in a fixed order: check byte, repeated frame, faults that keep the command from running,
// the command, the answer cache, then faults that spoil the answer. A frame with a bad check is
// refused before it is recorded or counted.
void Simulator::Impl::onFrame() {
  const std::uint8_t sequence = rx.size() > 1 ? rx[1] : 0;
  const Bytes body(rx.begin(), rx.end() - 1);
  if (Xor(body) != rx.back()) {
    link.send(AnswerFrame(sequence, kNak, {}), kAnswerDelayMs);
    return;
  }
  // A frame equal byte for byte to the last one answered gets the stored answer and is not run
  // again, so a sale repeated after a lost answer is not booked twice.
  if (rx == lastFrame) {
    Request repeat = requests.empty() ? Request{} : requests.back();
    repeat.repeat = true;
    repeat.ran = false;
    requests.push_back(repeat);
    // A lost answer stays lost for the repeats its fault still counts.
    for (Armed& a : faults) {
      // Repeats skip faults.count, so the remaining count is used up by hand here. With two left,
      // two repeats stay unanswered and the third gets the stored answer.
      if (a.fault.kind == FaultKind::kAnswerLost && a.left > 0 && a.seen >= a.fault.occurrence &&
          (a.fault.command == kAnyCommand || a.fault.command == static_cast<int>(repeat.command))) {
        --a.left;
        return;
      }
    }
    link.send(lastAnswer, kAnswerDelayMs);
    return;
  }
  Request request;
  request.sequence = sequence;
  // The shortest command frame has eight bytes: STX, sequence, ESC, '$', two digits, ETX and
  // check. The parameters are what lies between the digits and ETX; any other shape becomes
  // command 0, answered with error 1.
  if (rx.size() >= 8 && rx[2] == kEsc && rx[3] == '$' && rx[4] >= '0' && rx[4] <= '9' &&
      rx[5] >= '0' && rx[5] <= '9') {
    request.command = static_cast<unsigned>((rx[4] - '0') * 10 + (rx[5] - '0'));
    request.params.assign(rx.begin() + 6, rx.end() - 2);
  } else {
    request.command = 0;
  }
  requests.push_back(request);
  faults.count(static_cast<int>(request.command));
  // The old answer is forgotten before the faults below can return early. If the host then repeats
  // this request, it runs as a new one.
  lastFrame.clear();
  if (fault(FaultKind::kSilence) != nullptr) return;
  if (fault(FaultKind::kNak) != nullptr) {
    link.send(AnswerFrame(sequence, kNak, {}), kAnswerDelayMs);
    return;
  }
  if (Armed* a = fault(FaultKind::kDsrLow)) {
    link.setModemStatus(0);
    SerialLink* l = &link;
    later(a->fault.durationMs, [l] { l->setModemStatus(kModemOn); });
    return;
  }
  if (Armed* a = fault(FaultKind::kPowerLoss)) {
    // The command has not run when the power goes. The restart count is what register M43 reports.
    machine.printer.powerLost();
    ++machine.restarts;
    dead.start(a->fault.durationMs);
    return;
  }
  Result result;
  if (Armed* a = fault(FaultKind::kError)) {
    // The injected error takes the place of running the command, so the request keeps ran false,
    // yet the answer is stored like a normal one.
    result.error = a->fault.error;
  } else if (request.command == 0) {
    result.error = 1;
  } else {
    result = machine.run(request.command, request.params);
    requests.back().ran = true;
  }
  char error[8];
  std::snprintf(error, sizeof error, "%02d", result.error % 100);
  // Errors from 0x80 up are the status character itself, with no text.
  const Bytes answerFrame = result.error == 0 ? AnswerFrame(sequence, '+', result.text)
                            : result.error >= 0x80
                                ? AnswerFrame(sequence, static_cast<std::uint8_t>(result.error), {})
                                : AnswerFrame(sequence, '-', error);
  Bytes answer;
  // The acknowledgement is part of the stored answer, so a repeated frame gets it again as well.
  if (machine.options.ackFrame) answer = AnswerFrame(sequence, kAck, {});
  answer.insert(answer.end(), answerFrame.begin(), answerFrame.end());
  // Stored before the faults below, which alter copies or send nothing. The command has already
  // run, and a repeat gets the intact answer.
  lastFrame = rx;
  lastAnswer = answer;
  const std::uint32_t delay = kAnswerDelayMs + result.delayMs;

  if (fault(FaultKind::kAnswerLost) != nullptr) return;
  if (fault(FaultKind::kAckThenSilence) != nullptr) {
    link.send(AnswerFrame(sequence, kAck, {}), kAnswerDelayMs);
    return;
  }
  if (fault(FaultKind::kBadCheck) != nullptr) {
    Bytes bad = answer;
    bad.back() ^= 0x5A;
    link.send(bad, delay);
    return;
  }
  if (fault(FaultKind::kWrongSequence) != nullptr) {
    Bytes other = answerFrame;
    // The sequence steps from 127 back to 32. The check is worked out again, so the sequence is
    // the one thing wrong with the frame.
    other[1] = static_cast<std::uint8_t>(sequence == 127 ? 32 : sequence + 1);
    other.back() = Xor(Bytes(other.begin(), other.end() - 1));
    link.send(other, delay);
    return;
  }
  if (fault(FaultKind::kGap) != nullptr) {
    const auto half = static_cast<std::ptrdiff_t>(answer.size() / 2);
    link.send(Bytes(answer.begin(), answer.begin() + half), delay);
    link.send(Bytes(answer.begin() + half, answer.end()), delay + 600);
    return;
  }
  if (Armed* a = fault(FaultKind::kNoEtx)) {
    // The answer starts normally and then turns into endless digits. The printer ignores input for
    // the same time, after which the timer stops the stream.
    link.send({kStx, sequence, '+'}, delay);
    link.sendEndless({'0', '1', '2', '3'});
    deaf.start(a->fault.durationMs);
    SerialLink* l = &link;
    later(a->fault.durationMs, [l] { l->stopSending(); });
    return;
  }
  link.send(answer, delay);
}

// The public face -------------------------------------------------------------------

void Simulator::inject(const Fault& fault) { impl_->faults.arm(fault); }
void Simulator::clearFaults() { impl_->faults.clear(); }
void Simulator::setPaperOut(bool out) { impl_->machine.printer.paperOut = out; }
void Simulator::setDateOffsetDays(int days) { impl_->machine.printer.dateOffsetDays = days; }
void Simulator::setDrawerOpen(bool open) { impl_->machine.printer.drawerOpen = open; }
void Simulator::setIntervention(bool on) { impl_->machine.intervention = on; }
void Simulator::setPrinterError(bool on) { impl_->machine.printerError = on; }
void Simulator::insertCheque(bool in) { impl_->machine.chequeIn = in; }
// Runs the reduction without a frame, so it does not appear in requests(). Forgetting the last
// frame makes a repeat run against the changed day instead of getting an answer from before it.
void Simulator::reduceElsewhere() {
  impl_->machine.run(16, "0");
  impl_->lastFrame.clear();
}
const std::vector<std::string>& Simulator::printed() const {
  return impl_->machine.printer.printed;
}
const std::vector<std::string>& Simulator::journal() const {
  return impl_->machine.printer.journal;
}
std::size_t Simulator::journalCount(const std::string& prefix) const {
  return sim::CountStartingWith(journal(), prefix);
}
const std::vector<Request>& Simulator::requests() const { return impl_->requests; }
unsigned Simulator::timesRun(unsigned command) const {
  return sim::TimesRun(impl_->requests, command);
}
bool Simulator::couponOpen() const { return impl_->machine.printer.doc == daruma::Doc::kCoupon; }
bool Simulator::nonFiscalOpen() const {
  return impl_->machine.printer.doc == daruma::Doc::kNonFiscal;
}
bool Simulator::dayOpen() const { return impl_->machine.printer.dayOpen; }
bool Simulator::daylight() const { return impl_->machine.daylight; }
std::uint32_t Simulator::coo() const { return impl_->machine.printer.coo; }
std::uint32_t Simulator::crz() const { return impl_->machine.printer.crz; }
std::int64_t Simulator::grandTotal() const { return impl_->machine.printer.gt; }
std::int64_t Simulator::cancellations() const { return impl_->machine.printer.cancellations; }
std::int64_t Simulator::discounts() const { return impl_->machine.printer.discounts; }
// Net of the coupon's discount but not of payments, unlike register M96, which also subtracts what
// was paid once the coupon is totalled.
std::int64_t Simulator::couponSubtotal() const {
  const auto& p = impl_->machine.printer;
  return p.doc == daruma::Doc::kCoupon ? p.subtotal() - p.couponDiscount : 0;
}
std::vector<unsigned> Simulator::rates() const {
  auto r = impl_->machine.printer.options.rates;
  r.resize(15, 0);
  return r;
}
std::string Simulator::paymentName(unsigned reg) const {
  return reg < 16 ? impl_->machine.paymentNames[reg] : std::string();
}

}  // namespace kx::testing::mecaf
