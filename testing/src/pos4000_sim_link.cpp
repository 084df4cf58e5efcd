// The simulator's side of the block protocol: it frames and checks what the
// driver sends, answers ACK, NAK, CAN or WACK, sends answers and re-sends
// them on NAK, recognises a repeated block and injects faults.
#include <algorithm>

#include "kx/platform/clock.h"
#include "pos4000_sim_impl.h"

namespace kx::testing::pos4000 {
namespace {

using kx::platform::tickReached;
using sim::NowTick;

// A block whose bytes stop coming for this long is dropped.
constexpr std::uint32_t kInterByteMs = 500;
constexpr std::uint32_t kAckDelayMs = 1;
constexpr std::uint32_t kAnswerDelayMs = 3;

}  // namespace

Simulator::Simulator(SerialLink& port, Options options)
    : impl_(std::make_unique<Impl>(port, std::move(options))) {}

Simulator::~Simulator() = default;

bool Simulator::inject(const Fault& fault) {
  if (fault.kind == FaultKind::kDsrDropped && !impl_->port.hasModemLines()) return false;
  ArmedFault armed;
  armed.fault = fault;
  impl_->faults.push_back(armed);
  return true;
}

void Simulator::clearFaults() { impl_->faults.clear(); }

// DSR and CTS drop, and come back after `ms`.
void Simulator::Impl::dropLines(std::uint32_t ms) {
  port.setModemStatus(0);
  SerialLink* p = &port;
  later(ms, [p] { p->setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr); });
}

// The printer sends bytes without end and hears nothing until it stops.
void Simulator::Impl::babble(std::uint32_t ms) {
  deaf = true;
  deafUntil = NowTick() + ms;
  port.sendEndless({0x55, 0xAA, 0x33, 0x7E});
  SerialLink* p = &port;
  later(ms, [p] { p->stopSending(); });
}

void Simulator::Impl::onByte(std::uint8_t byte) {
  const std::uint32_t now = NowTick();
  if (deaf) {
    if (!tickReached(now, deafUntil)) return;
    deaf = false;
    rx = Rx::kIdle;
  }
  if (dead) {
    if (!tickReached(now, deadUntil)) return;
    powerBack();
  }
  if (rx != Rx::kIdle && !tickReached(lastByteTick + kInterByteMs, now)) rx = Rx::kIdle;
  lastByteTick = now;
  switch (rx) {
    case Rx::kIdle:
      if (byte == kSoh) {
        rx = Rx::kSequence;
      } else if (byte == kAck || byte == kEot) {
        answerPending = false;
      } else if (byte == kNak) {
        resendAnswer();
      }
      return;
    case Rx::kSequence:
      rxSequence = byte;
      rx = Rx::kCommand;
      return;
    case Rx::kCommand:
      rxCommand = byte;
      rx = Rx::kLength;
      return;
    case Rx::kLength:
      rxLength = byte;
      rxData.clear();
      rx = rxLength != 0 ? Rx::kData : Rx::kCheck;
      return;
    case Rx::kData:
      rxData.push_back(byte);
      if (rxData.size() == rxLength) rx = Rx::kCheck;
      return;
    case Rx::kCheck:
      rx = Rx::kIdle;
      onBlock(byte);
      return;
  }
}

void Simulator::Impl::reply(std::uint8_t byte, ReceivedBlock& record) {
  record.reply = byte;
  port.send({byte}, kAckDelayMs);
}

void Simulator::Impl::sendAnswer(std::uint8_t sequence, std::uint8_t command,
                                 const std::vector<std::uint8_t>& data, bool corrupt) {
  std::vector<std::uint8_t> frame;
  frame.reserve(data.size() + 5);
  frame.push_back(kSoh);
  frame.push_back(sequence);
  frame.push_back(command);
  frame.push_back(static_cast<std::uint8_t>(data.size()));
  for (std::uint8_t b : data) frame.push_back(b);
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i < frame.size(); ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
  answerFrame = frame;
  answerFrame.push_back(sum);
  frame.push_back(corrupt ? static_cast<std::uint8_t>(sum ^ 0x5A) : sum);
  answerPending = true;
  answerSpoilt = false;
  port.send(frame, kAnswerDelayMs);
}

void Simulator::Impl::resendAnswer() {
  if (!answerPending || answerFrame.empty()) return;
  std::vector<std::uint8_t> frame = answerFrame;
  if (answerSpoilt || badAnswers > 0) {
    if (!answerSpoilt) --badAnswers;
    frame.back() ^= 0x5A;
  }
  port.send(frame, kAnswerDelayMs);
}

// The fault that strikes this block: one already holding it (a re-sent
// block), or one whose turn comes with this new block.
ArmedFault* Simulator::Impl::faultFor(const Key& key, bool isNew) {
  for (ArmedFault& f : faults) {
    if (f.fired && f.key == key && f.left > 0) return &f;
  }
  if (!isNew) return nullptr;
  for (ArmedFault& f : faults) {
    if (f.fired) continue;
    const bool any = f.fault.command == kAnyCommand;
    if (!any && f.fault.command != key.command) continue;
    const unsigned seen = any ? anyNewBlocks : newBlocks[key.command];
    if (seen != f.fault.occurrence) continue;
    f.fired = true;
    f.key = key;
    f.left = f.fault.times == 0 ? ~0u : f.fault.times;
    return &f;
  }
  return nullptr;
}

void Simulator::Impl::powerBack() {
  dead = false;
  rx = Rx::kIdle;
  queueEnds.clear();
  answerPending = false;
  power = kPowerWithInit;
}

void Simulator::Impl::onBlock(std::uint8_t check) {
  ReceivedBlock record;
  record.sequence = rxSequence;
  record.command = rxCommand;
  std::uint8_t sum = static_cast<std::uint8_t>(rxSequence + rxCommand + rxLength);
  for (std::uint8_t b : rxData) sum = static_cast<std::uint8_t>(sum + b);
  const bool counter = carriesCounter(rxCommand);
  if (counter && rxData.size() >= 2) {
    record.hasCounter = true;
    record.counter = static_cast<std::uint16_t>(rxData[0] | (rxData[1] << 8));
    record.data.assign(rxData.begin() + 2, rxData.end());
  } else {
    record.data = rxData;
  }
  record.query = isQuery(record.command, record.data.size());
  received.push_back(record);
  ReceivedBlock& rec = received.back();

  if (sum != check) {
    error = kErrCommunication;
    errorCommand = rxCommand;
    reply(kNak, rec);
    return;
  }
  if (counter && !rec.hasCounter) {
    reply(kCan, rec);
    return;
  }

  const Key key{rec.sequence, rec.command, rec.counter};
  const std::optional<Key>& last = taken[counter ? 1 : 0];
  if (last && *last == key) {
    rec.repeat = true;
    ++repeats;
    ArmedFault* f = faultFor(key, false);
    if (f != nullptr && f->fault.kind == FaultKind::kAckLost) {
      --f->left;
    } else {
      reply(kAck, rec);
    }
    if (rec.query && !answerFrame.empty()) {
      answerPending = true;
      port.send(answerFrame, kAnswerDelayMs);
    }
    return;
  }

  auto seen = lastKeyOf.find(key.command);
  const bool isNew = seen == lastKeyOf.end() || !(seen->second == key);
  rec.isNew = isNew;
  if (isNew) {
    lastKeyOf[key.command] = key;
    ++newBlocks[key.command];
    ++anyNewBlocks;
  }
  ArmedFault* fault = faultFor(key, isNew);
  if (fault != nullptr) {
    switch (fault->fault.kind) {
      case FaultKind::kNak:
        --fault->left;
        error = static_cast<std::uint8_t>(fault->fault.error);
        errorCommand = key.command;
        reply(kNak, rec);
        return;
      case FaultKind::kWack:
        --fault->left;
        reply(kWack, rec);
        return;
      case FaultKind::kCan:
        --fault->left;
        reply(kCan, rec);
        return;
      case FaultKind::kDsrDropped:
        fault->left = 0;
        dropLines(fault->fault.durationMs);
        return;
      case FaultKind::kEndlessGarbage:
        if (fault->fault.afterAck) break;
        fault->left = 0;
        babble(fault->fault.durationMs);
        return;
      case FaultKind::kPowerLost: {
        // Off: no answer, no lines; back on with the event in its status.
        fault->left = 0;
        dead = true;
        deadUntil = NowTick() + fault->fault.durationMs;
        error = kErrPowerLoss;
        errorCommand = key.command;
        dropLines(fault->fault.durationMs);
        return;
      }
      case FaultKind::kStaleAnswer:
        fault->left = 0;
        if (!answerFrame.empty()) port.send(answerFrame, 0);
        break;
      default:
        break;
    }
  }
  takeBlock(key, counter, rec.data, rec, fault);
}

// A block that got through the link: run or answer it.
void Simulator::Impl::takeBlock(const Key& key, bool counter,
                                const std::vector<std::uint8_t>& payload, ReceivedBlock& rec,
                                ArmedFault* fault) {
  const FaultKind kind = fault != nullptr ? fault->fault.kind : FaultKind::kNak;
  const bool ackLost = fault != nullptr && kind == FaultKind::kAckLost;
  if (ackLost) --fault->left;
  auto acknowledge = [&] {
    if (ackLost) {
      rec.reply = 0;
    } else {
      reply(kAck, rec);
    }
  };

  if (isQuery(key.command, payload.size())) {
    std::uint8_t refusal = 0;
    auto data = answer(key.command, payload, &refusal);
    if (!data) {
      error = refusal;
      errorCommand = key.command;
      reply(kNak, rec);
      return;
    }
    taken[counter ? 1 : 0] = key;
    acknowledge();
    bool corrupt = false;
    bool spoilt = false;  // every copy of this answer goes bad
    if (key.command == 3) {
      if (statusMissing > 0) {
        --statusMissing;
        answerFrame.clear();
        return;
      }
      if (statusCorrupt > 0) {
        --statusCorrupt;
        corrupt = true;
        spoilt = true;
      }
    }
    if (fault != nullptr && kind == FaultKind::kEndlessGarbage) {
      fault->left = 0;
      answerFrame.clear();
      babble(fault->fault.durationMs);
      return;
    }
    if (fault != nullptr && kind == FaultKind::kBadAnswerCheck) {
      fault->left = 0;
      badAnswers = fault->fault.times > 0 ? fault->fault.times - 1 : 0;
      corrupt = true;
    }
    sendAnswer(key.sequence, key.command, *data, corrupt);
    answerSpoilt = spoilt;
    return;
  }

  // A pending power event holds every command but the one that clears it.
  if (power != 0 && key.command != 7) {
    errorCommand = key.command;
    error = kErrPowerLoss;
    reply(kNak, rec);
    return;
  }
  if (queueFull()) {
    reply(kWack, rec);
    return;
  }
  const bool lineError = fault != nullptr && kind == FaultKind::kLineError100;
  const std::uint8_t result =
      execute(key.command, payload, lineError, lineError && fault->fault.printed);
  if (lineError) fault->left = 0;
  if (result != 0 && !lineError) {
    error = result;
    errorCommand = key.command;
    reply(kNak, rec);
    return;
  }
  taken[counter ? 1 : 0] = key;
  run.push_back(RunCommand{key.command, payload});
  if (key.command != 7) {
    error = result;
    errorCommand = result != 0 ? key.command : 0;
  }
  enqueue(printMs(key.command));
  if (fault != nullptr && kind == FaultKind::kStatusMissing) {
    fault->left = 0;
    statusMissing = fault->fault.times;
  }
  if (fault != nullptr && kind == FaultKind::kStatusCorrupt) {
    fault->left = 0;
    statusCorrupt = fault->fault.times;
  }
  acknowledge();
}

// ---- the queue ----

void Simulator::Impl::drainQueue() {
  if (stalled) return;
  const std::uint32_t now = NowTick();
  while (!queueEnds.empty() && tickReached(now, queueEnds.front())) queueEnds.pop_front();
}

bool Simulator::Impl::queueFull() {
  drainQueue();
  return queueEnds.size() >= options.queueCapacity;
}

void Simulator::Impl::enqueue(std::uint32_t ms) {
  if (ms == 0) return;
  drainQueue();
  const std::uint32_t now = NowTick();
  std::uint32_t start = now;
  if (!queueEnds.empty() && !tickReached(now, queueEnds.back())) start = queueEnds.back();
  queueEnds.push_back(start + ms);
}

std::uint8_t Simulator::Impl::queueState() {
  drainQueue();
  if (queueEnds.empty()) return 0;
  return stalled ? 2 : 1;
}

void Simulator::stallQueue(bool stalled) {
  Impl& s = *impl_;
  if (s.stalled && !stalled) {
    // The jam clears: what was left prints from now on.
    const std::uint32_t now = NowTick();
    std::uint32_t at = now;
    for (std::uint32_t& end : s.queueEnds) {
      at += 20;
      end = at;
    }
  }
  s.stalled = stalled;
}

const std::vector<ReceivedBlock>& Simulator::received() const { return impl_->received; }
unsigned Simulator::repeatsAcknowledged() const { return impl_->repeats; }
unsigned Simulator::newBlocks() const { return impl_->anyNewBlocks; }

unsigned Simulator::newBlocks(std::uint8_t command) const {
  const auto count = impl_->newBlocks.find(command);
  return count != impl_->newBlocks.end() ? count->second : 0;
}

}  // namespace kx::testing::pos4000
