// The Sweda frames on the simulated printer: requests read up to ETX and
// their sum, acknowledged and run; replies compressed and framed; the last
// reply kept for a repeated request, ENQ and NAK; the faults.
#include <cstdio>

#include "kx/platform/clock.h"
#include "kx/platform/serial.h"
#include "sweda_sim_impl.h"

namespace kx::testing::sweda {
namespace {

using kx::platform::tickReached;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kEsc = 0x1B;
// A pause this long inside a frame makes the receiver drop what it has.
constexpr std::uint32_t kByteGapMs = 500;
constexpr std::uint32_t kAckDelayMs = 1;
constexpr std::uint32_t kReplyDelayMs = 3;
constexpr std::uint32_t kProgressEveryMs = 1000;
// The count byte is 0x1F + run - 1 and must not pass 0xFF, hence 225 at most.
constexpr std::size_t kLongestRun = 0xFF - 0x1F + 1;
constexpr std::uint32_t kModemOn = kx::platform::kModemDsr | kx::platform::kModemCts;

// The sum covers STX, body and ETX, modulo 256: for the body "A" it is 02 + 41 + 03 = 46 in hex.
Bytes Framed(const Bytes& body) {
  Bytes frame;
  frame.push_back(kStx);
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(kEtx);
  unsigned sum = 0;
  for (const std::uint8_t b : frame) sum += b;
  frame.push_back(static_cast<std::uint8_t>(sum));
  return frame;
}

}  // namespace

// The head is 8 characters: sequence, two command digits, status and four code digits, as in
// "!34+0000". The remainders keep the numbers to their widths. Data, when there is any, takes the
// place of the state bytes.
std::string ReplyBody(std::uint8_t sequence, unsigned command, char status, int code,
                      const std::string& state, const std::string& data) {
  char head[16];
  std::snprintf(head, sizeof head, "%c%02u%c%04d", static_cast<char>(sequence), command % 100,
                status, code % 10000);
  return head + (data.empty() ? state : data);
}

Bytes ReplyFrame(const std::string& body) {
  Bytes packed;
  for (std::size_t i = 0; i < body.size();) {
    std::size_t run = 1;
    while (i + run < body.size() && body[i + run] == body[i] && run < kLongestRun) ++run;
    packed.push_back(static_cast<std::uint8_t>(body[i]));
    // A packed run costs three bytes, so four is the first length that gains. Five zeros become
    // '0', ESC, 0x23; a run over 225 is split.
    if (run >= 4) {
      packed.push_back(kEsc);
      packed.push_back(static_cast<std::uint8_t>(0x1F + run - 1));
    } else {
      for (std::size_t k = 1; k < run; ++k) packed.push_back(static_cast<std::uint8_t>(body[i]));
    }
    i += run;
  }
  return Framed(packed);
}

Simulator::Impl::Impl(SerialLink& l, Options o) : link(l), machine(o) {
  if (link.hasModemLines()) link.setModemStatus(kModemOn);
}

Simulator::Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}

Simulator::~Simulator() = default;

// Collects a frame from STX up to the byte after ETX, then hands it to onFrame. Bytes arriving
// during an outage vanish without touching the frame in progress.
void Simulator::Impl::onByte(std::uint8_t byte) {
  const std::uint32_t now = NowTick();
  if (dead.holds(now)) return;
  if (!rx.empty() && tickReached(now, lastByte + kByteGapMs)) {
    rx.clear();
    expectSum = false;
  }
  lastByte = now;
  // ENQ and NAK are honoured only here, because inside a frame the same values may be content or
  // the sum. They go unanswered while the printer is still busy.
  if (rx.empty()) {
    // Between frames: ENQ and NAK ask for the last reply again.
    if ((byte == kEnq || byte == kNak) && !lastReply.empty() && tickReached(now, busyUntil)) {
      if (lostReplies > 0) {
        --lostReplies;
      } else {
        link.send(lastReply, kReplyDelayMs);
      }
    }
    if (byte != kStx) return;
  }
  rx.push_back(byte);
  // Tested before ETX, since the sum itself can be 0x03 and must not be taken for another end.
  if (expectSum) {
    expectSum = false;
    onFrame();
    rx.clear();
    return;
  }
  if (byte == kEtx) expectSum = true;
}

// Checks the sum, recognises a repeat, logs and runs the command, stores the reply, then sends it
// as the armed faults dictate. Early returns matter: a frame dropped before lastFrame is set will
// run when it is sent again.
void Simulator::Impl::onFrame() {
  unsigned sum = 0;
  for (std::size_t i = 0; i + 1 < rx.size(); ++i) sum += rx[i];
  if (static_cast<std::uint8_t>(sum) != rx.back()) {
    link.send({kNak}, kAckDelayMs);
    return;
  }
  const std::uint8_t sequence = rx.size() > 1 ? rx[1] : 0;
  // An identical frame, sequence included, is a retry: it is logged with ran false and given the
  // stored reply, so a sale is not registered twice.
  if (rx == lastFrame) {
    Request repeat = requests.empty() ? Request{} : requests.back();
    repeat.repeat = true;
    repeat.ran = false;
    requests.push_back(repeat);
    link.send({kAck}, kAckDelayMs);
    if (lostReplies > 0) {
      --lostReplies;
    } else {
      link.send(lastReply, kReplyDelayMs);
    }
    return;
  }
  Request request;
  request.sequence = sequence;
  // Six bytes is the least: STX, sequence, two digits, ETX and sum. Parameters start after the bar
  // at index 4 and stop before the last two bytes.
  bool wellFormed = rx.size() >= 6 && rx[2] >= '0' && rx[2] <= '9' && rx[3] >= '0' && rx[3] <= '9';
  if (wellFormed) {
    request.command = static_cast<unsigned>((rx[2] - '0') * 10 + (rx[3] - '0'));
    if (rx[4] == '|') {
      request.params.assign(rx.begin() + 5, rx.end() - 2);
    } else if (rx[4] != kEtx) {
      wellFormed = false;
    }
  }
  requests.push_back(request);
  faults.count(static_cast<int>(request.command));
  if (fault(FaultKind::kSilence) != nullptr) return;
  if (fault(FaultKind::kNak) != nullptr) {
    link.send({kNak}, kAckDelayMs);
    return;
  }
  // A dropped line leaves the last frame and reply in place, whereas the power loss below forgets
  // them, so a repeat after it runs as a new command.
  if (Armed* a = fault(FaultKind::kLineDropped)) {
    dead.start(a->fault.durationMs);
    return;
  }
  if (Armed* a = fault(FaultKind::kPowerLoss)) {
    machine.powerLost();
    dead.start(a->fault.durationMs);
    lastFrame.clear();
    lastReply.clear();
    return;
  }

  Result result;
  // The injected code stands in for running the command, so the machine does not change, even when
  // that code is 0.
  if (Armed* a = fault(FaultKind::kCode)) {
    result.code = a->fault.code;
  } else if (!wellFormed) {
    result.code = kCodeSyntax;
  } else {
    result = machine.run(request.command, request.params);
    requests.back().ran = true;
  }
  // Taken after the run, so the reply shows the state the command left behind.
  const std::string state = machine.stateBytes();
  std::string finalBody;
  Bytes reply;
  if (result.code != 0) {
    reply = ReplyFrame(ReplyBody(sequence, request.command, '-', result.code, state));
  } else {
    // A successful command 34 answers with two frames, data then final. Both sit in one reply and
    // are therefore repeated together.
    if (request.command == 34) {
      reply = ReplyFrame(ReplyBody(sequence, 34, 'A', 0, state, result.data));
    }
    const Bytes f = ReplyFrame(ReplyBody(sequence, request.command, '+', 0, state));
    reply.insert(reply.end(), f.begin(), f.end());
  }
  // Stored before the reply faults below, so a repeat, ENQ or NAK can fetch the intact reply after
  // a lost or damaged one.
  lastFrame = rx;
  lastReply = reply;
  lostReplies = 0;
  const std::uint32_t busy = result.busyMs;
  busyUntil = NowTick() + busy;

  if (Armed* a = fault(FaultKind::kNoise)) {
    (void)a;
    // The noise holds no STX and goes out ahead of the acknowledgement.
    link.send({'x', 0x11, 0x7F, 'Z', kEtx, 0x99}, 0);
  }
  if (fault(FaultKind::kAckLost) == nullptr) link.send({kAck}, kAckDelayMs);
  // While it works the printer says so once a second.
  std::uint32_t delay = kReplyDelayMs;
  // With 3 times and 200 ms, progress frames leave at 203, 403 and 603 ms, and the final reply
  // follows. The fault is then used up, since its count meant frames.
  if (Armed* a = fault(FaultKind::kProgress)) {
    for (unsigned i = 0; i < a->fault.times; ++i) {
      delay += a->fault.durationMs;
      link.send(ReplyFrame(ReplyBody(sequence, request.command, '!', 0, state)), delay);
    }
    a->left = 0;
  }
  // A job of 2500 ms reports after 1000 and 2000 ms; one of exactly 1000 ms does not report.
  for (std::uint32_t at = kProgressEveryMs; at < busy; at += kProgressEveryMs) {
    link.send(ReplyFrame(ReplyBody(sequence, request.command, '!', 0, state)), delay + at);
  }
  delay += busy;

  if (Armed* a = fault(FaultKind::kReplyLost)) {
    // This reply is the first one lost. With 3 times, the next two requests for it also get
    // nothing and the one after that succeeds.
    lostReplies = a->fault.times - 1;
    a->left = 0;
    return;
  }
  if (fault(FaultKind::kBadSum) != nullptr) {
    Bytes bad = reply;
    // Only the last byte is spoiled, so for command 34 the data frame still has a good sum.
    bad.back() ^= 0x5A;
    link.send(bad, delay);
    return;
  }
  if (fault(FaultKind::kWrongSequence) != nullptr) {
    // The next sequence number, going from 0xFF back to 0x20. The frame reports success whatever
    // the result was.
    const std::uint8_t other = static_cast<std::uint8_t>(sequence == 0xFF ? 0x20 : sequence + 1);
    link.send(ReplyFrame(ReplyBody(other, request.command, '+', 0, state)), delay);
    return;
  }
  if (fault(FaultKind::kShortBody) != nullptr) {
    // A refusal cut short: the driver must not take it for one.
    link.send(Framed(Bytes{sequence, rx[2], rx[3], '-', '0', '0'}), delay);
    return;
  }
  if (fault(FaultKind::kBadRun) != nullptr) {
    // A refusal whose run count is below the base: a body to ask for again.
    Bytes body{sequence, rx[2], rx[3], '-', '0', kEsc, 0x10};
    body.insert(body.end(), state.begin(), state.end());
    body.insert(body.end(), state.begin(), state.end());
    link.send(Framed(body), delay);
    return;
  }
  if (Armed* a = fault(FaultKind::kSlowFinal);
      a != nullptr && request.command == 34 && result.code == 0) {
    const Bytes data = ReplyFrame(ReplyBody(sequence, 34, 'A', 0, state, result.data));
    const Bytes last = ReplyFrame(ReplyBody(sequence, 34, '+', 0, state));
    link.send(data, delay);
    // Sends the final frame byte by byte: at 100 ms apart, the bytes leave 50, 150 and 250 ms
    // after the data frame.
    for (std::size_t i = 0; i < last.size(); ++i) {
      link.send({last[i]}, delay + 50 + static_cast<std::uint32_t>(i) * a->fault.durationMs);
    }
    return;
  }
  if (fault(FaultKind::kGap) != nullptr) {
    const auto half = static_cast<std::ptrdiff_t>(reply.size() / 2);
    link.send(Bytes(reply.begin(), reply.begin() + half), delay);
    // The second half trails the first by 600 ms, cutting the reply in the middle.
    link.send(Bytes(reply.begin() + half, reply.end()), delay + 600);
    return;
  }
  link.send(reply, delay);
}

// The public face -------------------------------------------------------------------

void Simulator::inject(const Fault& fault) {
  // For progress, times is the number of frames within one reply, so the fault is armed for a
  // single firing.
  impl_->faults.arm(fault, fault.kind == FaultKind::kProgress ? 1 : fault.times);
}
void Simulator::clearFaults() { impl_->faults.clear(); }
void Simulator::setPaperOut(bool out) { impl_->machine.paperOut = out; }
void Simulator::setDrawerOpen(bool open) { impl_->machine.drawerOpen = open; }
void Simulator::setIntervention(bool on) { impl_->machine.intervention = on; }
void Simulator::setHardwareError(bool on) { impl_->machine.hardwareError = on; }
// Runs the command on the machine directly, with no frame and no entry in the request log.
// Forgetting the last frame makes an identical request run afresh; the last reply stays available
// to ENQ.
void Simulator::reduceElsewhere() {
  impl_->machine.run(16, "");
  impl_->lastFrame.clear();
}
const std::vector<std::string>& Simulator::printed() const { return impl_->machine.printed; }
const std::vector<std::string>& Simulator::journal() const { return impl_->machine.journal; }
std::size_t Simulator::journalCount(const std::string& prefix) const {
  return sim::CountStartingWith(journal(), prefix);
}
const std::vector<Request>& Simulator::requests() const { return impl_->requests; }
unsigned Simulator::timesRun(unsigned command) const {
  return sim::TimesRun(impl_->requests, command);
}
bool Simulator::couponOpen() const { return impl_->machine.doc == Doc::kCoupon; }
// True for reports and receipts too, not just for coupons.
bool Simulator::documentOpen() const { return impl_->machine.doc != Doc::kNone; }
bool Simulator::dayOpen() const { return impl_->machine.dayOpen; }
bool Simulator::daylight() const { return impl_->machine.daylight; }
std::uint32_t Simulator::coo() const { return impl_->machine.coo; }
std::uint32_t Simulator::crz() const { return impl_->machine.crz; }
std::int64_t Simulator::grandTotal() const { return impl_->machine.gt; }
std::int64_t Simulator::dayStartGrandTotal() const { return impl_->machine.dayStartGt; }
std::int64_t Simulator::cancellations() const { return impl_->machine.cancellations; }
std::int64_t Simulator::discounts() const { return impl_->machine.discounts; }
std::vector<unsigned> Simulator::rates() const { return impl_->machine.rates; }

}  // namespace kx::testing::sweda
