// The Epson FB frames on the simulated printer: requests unstuffed and
// summed, ACK or NAK, the kept reply of a repeated frame, intermediate and
// stray frames, and the faults.
#include <cstdio>

#include "epson_fb_sim_impl.h"
#include "kx/platform/clock.h"

namespace kx::testing::epson {
namespace {

using kx::platform::tickReached;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kFs = 0x1C;
constexpr std::uint32_t kByteGapMs = 500;
constexpr std::uint32_t kAnswerDelayMs = 2;
constexpr std::uint32_t kIntermediateEveryMs = 400;

bool stuffed(std::uint8_t b) {
  return b == 0x02 || b == 0x03 || b == 0x1A || b == 0x1B || (b >= 0x1D && b <= 0x1F);
}

int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void putWord(Bytes& body, std::uint16_t value) {
  body.push_back(static_cast<std::uint8_t>(value >> 8));
  body.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

// Every body byte but FS goes behind ESC when it must; ESC counts in the sum.
Bytes FrameOf(const Bytes& body) {
  Bytes frame{kStx};
  std::uint16_t sum = 5;
  for (const std::uint8_t b : body) {
    if (stuffed(b)) {
      frame.push_back(kEsc);
      sum = static_cast<std::uint16_t>(sum + kEsc);
    }
    frame.push_back(b);
    sum = static_cast<std::uint16_t>(sum + b);
  }
  frame.push_back(kEtx);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(sum));
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(digits[i]));
  return frame;
}

Bytes ReplyFrame(std::uint8_t sequence, std::uint16_t printerStatus, std::uint16_t fiscalStatus,
                 std::uint16_t code, const std::vector<std::string>& fields) {
  Bytes body{sequence};
  putWord(body, printerStatus);
  body.push_back(kFs);
  putWord(body, fiscalStatus);
  body.push_back(kFs);
  body.push_back(' ');
  putWord(body, code);
  body.push_back(' ');
  body.push_back(kFs);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) body.push_back(kFs);
    body.insert(body.end(), fields[i].begin(), fields[i].end());
  }
  return FrameOf(body);
}

Simulator::Impl::Impl(SerialLink& l, Options o) : link(l), machine(o) {}

Simulator::Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}

Simulator::~Simulator() = default;

void Simulator::Impl::sendReply(const Bytes& reply, std::uint32_t delayMs) {
  if (badChecksLeft > 0) {
    --badChecksLeft;
    Bytes bad = reply;
    bad.back() = bad.back() == '0' ? '1' : '0';
    link.send(bad, delayMs);
    return;
  }
  link.send(reply, delayMs);
}

void Simulator::Impl::onByte(std::uint8_t byte) {
  const std::uint32_t now = NowTick();
  if (dead.holds(now)) return;
  // A request whose bytes stop is dropped: the printer waits no longer.
  if (!rx.empty() && tickReached(now, lastByte + kByteGapMs)) {
    rx.clear();
    checkDigits = -1;
    escaped = false;
  }
  lastByte = now;
  if (rx.empty()) {
    if (byte == kNak && !lastReply.empty()) {
      sendReply(lastReply, kAnswerDelayMs);
      return;
    }
    if (byte != kStx) return;
  }
  rx.push_back(byte);
  if (checkDigits >= 0) {
    if (++checkDigits == 4) {
      onFrame();
      rx.clear();
      checkDigits = -1;
    }
    return;
  }
  if (escaped) {
    escaped = false;
    return;
  }
  if (byte == kEsc) {
    escaped = true;
  } else if (byte == kEtx) {
    checkDigits = 0;
  }
}

void Simulator::Impl::onFrame() {
  // The sum over everything between STX and ETX, ESC included.
  const std::size_t etx = rx.size() - 5;
  std::uint16_t sum = 5;
  Bytes body;
  bool esc = false;
  for (std::size_t i = 1; i < etx; ++i) {
    sum = static_cast<std::uint16_t>(sum + rx[i]);
    if (!esc && rx[i] == kEsc) {
      esc = true;
      continue;
    }
    esc = false;
    body.push_back(rx[i]);
  }
  int received = 0;
  for (std::size_t i = etx + 1; i < rx.size(); ++i) {
    const int v = hexValue(rx[i]);
    received = v < 0 ? -1 : received * 16 + v;
    if (received < 0) break;
  }
  if (received != sum || body.size() < 6 || body[3] != kFs) {
    link.send({kNak}, kAnswerDelayMs);
    return;
  }
  Request request;
  request.sequence = body[0];
  request.command = static_cast<unsigned>((body[1] << 8) | body[2]);
  request.extension = static_cast<unsigned>((body[4] << 8) | body[5]);
  if (body.size() > 6 && body[6] == kFs) {
    std::string field;
    for (std::size_t i = 7; i < body.size(); ++i) {
      if (body[i] == kFs) {
        request.fields.push_back(field);
        field.clear();
      } else {
        field.push_back(static_cast<char>(body[i]));
      }
    }
    request.fields.push_back(field);
  }

  if (rx == lastFrame) {
    request.repeat = true;
    requests.push_back(request);
    link.send({kAck}, kAnswerDelayMs);
    link.send(lastReply, kAnswerDelayMs + 1);
    return;
  }
  requests.push_back(request);
  faults.count(static_cast<int>(request.command));
  if (fault(FaultKind::kNoAck) != nullptr) return;
  if (fault(FaultKind::kNak) != nullptr) {
    link.send({kNak}, kAnswerDelayMs);
    return;
  }
  if (Armed* a = fault(FaultKind::kLineDropped)) {
    dead.start(a->fault.durationMs);
    return;
  }
  if (Armed* a = fault(FaultKind::kPowerLoss)) {
    dead.start(a->fault.durationMs);
    return;
  }
  if (fault(FaultKind::kAckThenSilence) != nullptr) {
    link.send({kAck}, kAnswerDelayMs);
    return;
  }
  Outcome outcome;
  if (Armed* a = fault(FaultKind::kError)) {
    outcome.code = static_cast<std::uint16_t>(a->fault.error);
  } else {
    outcome = machine.run(request.command, request.extension, request.fields);
    requests.back().ran = true;
  }
  const std::uint8_t sequence = request.sequence;
  std::vector<std::string> fields = outcome.fields;
  if (fault(FaultKind::kHugeReply) != nullptr) {
    while (fields.size() < 150) fields.push_back(std::string(20, 'X'));
  }
  const Bytes reply =
      ReplyFrame(sequence, machine.printerStatus(), machine.fiscalStatus(), outcome.code, fields);
  lastFrame = rx;
  lastReply = reply;
  const std::uint32_t delay = kAnswerDelayMs + outcome.busyMs;

  if (fault(FaultKind::kAnswerLost) != nullptr) {
    link.send({kAck}, kAnswerDelayMs);
    return;
  }
  if (fault(FaultKind::kAckLost) == nullptr) link.send({kAck}, kAnswerDelayMs);
  if (Armed* a = fault(FaultKind::kBadCheck)) {
    badChecksLeft = a->fault.times;
    a->left = 0;
  }
  if (fault(FaultKind::kStray) != nullptr) {
    const auto other = static_cast<std::uint8_t>(sequence == 0xFF ? 0x81 : sequence + 1);
    link.send(ReplyFrame(other, 0, 0, 0, {}), delay);
  }
  if (fault(FaultKind::kGarbage) != nullptr) link.send({0x55, kEsc, kStx, 0xAA}, delay);
  if (fault(FaultKind::kShortReply) != nullptr) {
    link.send(FrameOf({sequence, 0, 0, kFs, 0}), delay);
    return;
  }
  if (Armed* a = fault(FaultKind::kIntermediate)) {
    const Bytes keepAlive = ReplyFrame(0x80, 0, 0, 0, {});
    std::uint32_t at = delay;
    for (; at < a->fault.durationMs; at += kIntermediateEveryMs) link.send(keepAlive, at);
    sendReply(reply, at);
    return;
  }
  if (Armed* a = fault(FaultKind::kEndless)) {
    link.sendEndless(ReplyFrame(0x80, 0, 0, 0, {}));
    SerialLink* l = &link;
    later(a->fault.durationMs, [l] { l->stopSending(); });
    return;
  }
  sendReply(reply, delay);
}

// The public face -------------------------------------------------------------------

void Simulator::inject(const Fault& fault) { impl_->faults.arm(fault); }
void Simulator::clearFaults() {
  impl_->faults.clear();
  impl_->badChecksLeft = 0;
}
void Simulator::setPaperOut(bool out) { impl_->machine.paperOut = out; }
void Simulator::setDrawerOpen(bool open) { impl_->machine.drawerOpen = open; }
void Simulator::setIntervention(bool on) { impl_->machine.intervention = on; }
void Simulator::setPrinterError(bool on) { impl_->machine.printerError = on; }
void Simulator::setDateOffsetDays(int days) { impl_->machine.daysOpen = days; }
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
  return impl_->machine.doc != Doc::kNone && impl_->machine.doc != Doc::kCoupon;
}
bool Simulator::dayOpen() const { return impl_->machine.dayOpen; }
bool Simulator::daylight() const { return impl_->machine.daylight; }
std::uint32_t Simulator::coo() const { return impl_->machine.coo; }
std::uint32_t Simulator::crz() const { return impl_->machine.crz; }
std::int64_t Simulator::grandTotal() const { return impl_->machine.gt; }
std::int64_t Simulator::cancellations() const { return impl_->machine.cancellations; }
std::int64_t Simulator::discounts() const { return impl_->machine.discounts; }
std::uint32_t Simulator::lastItemNumber() const { return impl_->machine.lastItem; }
std::string Simulator::methodName(unsigned method) const {
  return method >= 1 && method <= 19 ? impl_->machine.methods[method - 1].name : std::string();
}
std::vector<unsigned> Simulator::rates() const {
  std::vector<unsigned> r;
  for (const auto& rate : impl_->machine.rates) r.push_back(rate.rate);
  return r;
}

}  // namespace kx::testing::epson
