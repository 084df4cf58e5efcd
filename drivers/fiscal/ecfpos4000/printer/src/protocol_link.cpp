// One block out with its tries and rounds, one answer in with its check.
#include <algorithm>

#include "kx/ecfpos4000/protocol.h"
#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"

namespace kx::ecfpos4000 {
namespace {

constexpr int kTriesPerRound = 3;
constexpr int kRounds = 2;
constexpr int kAnswerTries = 3;
constexpr std::uint32_t kEotPauseMs = 1000;
constexpr std::uint32_t kQuietLineMs = 50;
constexpr std::uint32_t kDrainLimitMs = 1000;
// Half the sequence's turn: a block kept this long could meet a printer
// whose last block carries the same sequence number.
constexpr std::uint32_t kRepeatWindow = 128;

std::int32_t ticksLeft(std::uint32_t endTick) {
  return static_cast<std::int32_t>(endTick - KXAUX_GetCurrentTime());
}

}  // namespace

Protocol::Protocol(ProtocolHooks hooks, const ProtocolOptions& options)
    : hooks_(std::move(hooks)), options_(options) {}

void Protocol::attach(std::int32_t port) {
  flushTrace();
  port_ = port;
}

void Protocol::detach() {
  flushTrace();
  port_ = -1;
}

void Protocol::purge() {
  purgeBoth();
  flushTrace();
}

void Protocol::purgeBoth() {
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
}

int Protocol::yieldStep(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
}

int Protocol::readByte(std::uint32_t spanMs, std::optional<std::uint32_t> endTick) {
  if (endTick) {
    const std::int32_t left = ticksLeft(*endTick);
    spanMs = left <= 0 ? 0 : std::min(spanMs, static_cast<std::uint32_t>(left));
  }
  int c = KXAUX_GetCommChar(port_);
  if (c < 0 && spanMs != 0) {
    std::uint32_t deadline = spanMs;
    yieldStep(&deadline, 1);
    do {
      c = KXAUX_GetCommChar(port_);
    } while (c < 0 && yieldStep(&deadline, 0) == 0);
  }
  if (c >= 0) noteByte(Direction::kReceived, static_cast<std::uint8_t>(c));
  return c;
}

void Protocol::sendRaw(std::uint8_t byte) {
  noteByte(Direction::kSent, byte);
  KXAUX_SendCommChar(port_, byte);
}

bool Protocol::checkPort() {
  if (reinitialise_) {
    purgeBoth();
    flushTrace();
    reinitialise_ = false;
    trace("Comm Reinicializada");
  }
  if (options_.checkLines && KXAUX_IsTerminalReady(port_) == 0) {
    reinitialise_ = true;
    trace("Terminal Not Ready");
    return false;
  }
  return true;
}

// An exchange given up half way (an answer left unread when the lines
// dropped) leaves the printer still sending: its length or data bytes must
// not be read as the next block's ACK or NAK. The line is read until it has
// been quiet for a moment, within a limit for a device that never stops.
void Protocol::drainLine() {
  const std::uint32_t end = KXAUX_GetCurrentTime() + kDrainLimitMs;
  while (readByte(kQuietLineMs, end) >= 0) {
  }
  purgeBoth();
}

bool Protocol::sendFrame(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    noteByte(Direction::kSent, b);
    if (KXAUX_SendCommChar(port_, b) == 0) return false;
  }
  return true;
}

std::optional<Bytes> Protocol::nextBlock(std::uint8_t command, std::span<const std::uint8_t> data,
                                         bool withCounter) {
  const auto sequence = static_cast<std::uint8_t>(sequence_ + 1);
  const auto counter = static_cast<std::uint16_t>(counter_ + 1);
  auto block = encodeBlock(
      sequence, command, withCounter ? std::optional<std::uint16_t>(counter) : std::nullopt, data);
  if (!block) return std::nullopt;
  if (unanswered_ &&
      (unanswered_->withCounter == withCounter || ++unanswered_->blocksSince >= kRepeatWindow)) {
    unanswered_.reset();
  }
  sequence_ = sequence;
  if (withCounter) counter_ = counter;
  return block;
}

// The try ends at the first control byte or when its time is up. Other bytes
// are skipped, but they never buy the device more time: a device that keeps
// talking must not hold the checkout.
int Protocol::awaitAcknowledgement() {
  const std::uint32_t end = KXAUX_GetCurrentTime() + kAckWaitMs;
  for (;;) {
    const int c = readByte(kAckWaitMs, end);
    if (c < 0) return kNoReply;
    if (c == kAck || c == kCan || c == kWack || c == kNak) return c;
  }
}

int Protocol::sendBlock(std::span<const std::uint8_t> block, std::uint8_t command) {
  trace(">Protocolo: Comando %d", command);
  int result = kNoReply;
  for (int round = 1; round <= kRounds; ++round) {
    if (round > 1) {
      purgeBoth();
      flushTrace();
      KXAUX_Wait(kEotPauseMs);
      sendRaw(kEot);
      KXAUX_Wait(kEotPauseMs);
      trace(">Protocolo: Mandou EOT");
    }
    for (int attempt = 1; attempt <= kTriesPerRound; ++attempt) {
      // Every try starts on empty queues, and after a failed exchange on a
      // quiet line: that is the whole reinitialisation. Done here it is
      // done: left for the answer's port check, it would purge the answer
      // the printer is already sending, and that failure would ask for it
      // again, so no answer would ever get through.
      purgeBoth();
      flushTrace();
      if (reinitialise_) {
        reinitialise_ = false;
        trace("Comm Reinicializada");
        drainLine();
      }
      if (!sendFrame(block)) {
        logError("Falha no envio do comando");
        reinitialise_ = true;
        result = kNoReply;
      } else {
        result = awaitAcknowledgement();
        if (result == kAck || result == kCan) return result;
      }
      trace(">Protocolo: Result apos Manda Bloco = %d, Status = %02X", result,
            static_cast<unsigned>(KXAUX_GetCommStatus(port_)));
      if (result == kNoReply) reinitialise_ = true;
      if (!checkPort()) return kNoReply;
      if (attempt < kTriesPerRound) KXAUX_Wait(kTryPauseMs);
    }
  }
  if (result == kWack) {
    trace(">Protocolo: Result = WACK");
    return kWack;
  }
  trace(">Protocolo: Result = -1");
  return result;
}

int Protocol::sendCommand(std::uint8_t command, std::span<const std::uint8_t> data,
                          bool withCounter) {
  const auto block = nextBlock(command, data, withCounter);
  if (!block) {
    refuseOversized(command, data.size());
    return kNoReply;
  }
  return sendBlock(*block, command);
}

void Protocol::refuseOversized(std::uint8_t command, std::size_t size) {
  lastError_ = kErrInvalidParameters;
  logError("Comando %d: dados demais para um bloco (%u)", command, static_cast<unsigned>(size));
}

// One try at an answer block; *gotFirstByte tells a silent printer (no NAK)
// from a garbled answer.
bool Protocol::receiveOnce(bool* gotFirstByte) {
  int c = readByte(kFirstAnswerByteMs);
  *gotFirstByte = c >= 0;
  if (c < 0) return false;
  // Bytes before the block's start are skipped, within one limit for all.
  const std::uint32_t skipEnd = KXAUX_GetCurrentTime() + kAnswerSkipMs;
  while (c != kSoh) {
    trace(">Recebe: get_char = %d", c);
    c = readByte(kAnswerSkipMs, skipEnd);
    if (c < 0) return false;
  }
  std::array<int, 3> header{};
  for (int& h : header) {
    h = readByte(kAnswerByteMs);
    if (h < 0) return false;
  }
  Answer answer;
  answer.sequence = static_cast<std::uint8_t>(header[0]);
  answer.command = static_cast<std::uint8_t>(header[1]);
  answer.length = static_cast<std::uint8_t>(header[2]);
  std::uint8_t sum = static_cast<std::uint8_t>(header[0] + header[1] + header[2]);
  for (std::size_t i = 0; i < answer.length; ++i) {
    const int d = readByte(kAnswerByteMs);
    if (d < 0) return false;
    answer.data[i] = static_cast<std::uint8_t>(d);
    sum = static_cast<std::uint8_t>(sum + d);
  }
  const int check = readByte(kAnswerByteMs);
  if (check < 0 || static_cast<std::uint8_t>(check) != sum) return false;
  answer_ = answer;
  return true;
}

bool Protocol::receiveAnswer() {
  trace(">Recebe: Solicitada");
  for (int attempt = 1; attempt <= kAnswerTries; ++attempt) {
    if (!checkPort()) return false;
    bool gotFirstByte = false;
    if (receiveOnce(&gotFirstByte)) {
      sendRaw(kAck);
      return true;
    }
    if (!gotFirstByte) {
      trace(">Recebe: get_char = -1");
      reinitialise_ = true;
      return false;
    }
    trace(">Recebe: Vai Manda NAK");
    purgeBoth();
    sendRaw(kNak);
    flushTrace();
    KXAUX_Wait(kNakPauseMs);
  }
  trace(">Recebe: RETORNANDO FALSE");
  // The printer may still be sending the answer it was asked for again:
  // the next block must not read it as its ACK.
  reinitialise_ = true;
  return false;
}

}  // namespace kx::ecfpos4000
