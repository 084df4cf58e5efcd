// Requests out with their tries, acknowledgements both ways, replies in with
// their receptions, all bounded by one deadline per exchange.
#include "kx/ecftmfb/link.h"

#include <cstdarg>
#include <cstdio>

#include "kx/kxaux/comm.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/time.h"

namespace kx::ecftmfb {
namespace {

bool tickPassed(std::uint32_t now, std::uint32_t end) {
  return static_cast<std::int32_t>(now - end) >= 0;
}

int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

const char* const kCommFailureText = "Falha de comunicação com a impressora";

Link::Link(LinkHooks hooks) : hooks_(std::move(hooks)) {}

void Link::attach(std::int32_t port) {
  port_ = port;
  sequence_ = kFirstSequence;
  lastCommand_ = 0;
  txTrace_.clear();
  rxTrace_.clear();
}

void Link::detach() { port_ = -1; }

void Link::setTrace(bool on) {
  traceOn_ = on;
  if (!on) {
    txTrace_.clear();
    rxTrace_.clear();
  }
}

int Link::yield(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
}

void Link::logError(const char* format, ...) {
  if (!hooks_.error) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.error(line);
}

void Link::logTrace(const char* format, ...) {
  if (!traceOn_ || !hooks_.trace) return;
  flushTrace();
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.trace(line);
}

// Traces ------------------------------------------------------------------------

void Link::flushTrace() {
  if (!txTrace_.empty()) {
    if (hooks_.dump) hooks_.dump(">TX", txTrace_.data(), txTrace_.size());
    txTrace_.clear();
  }
  if (!rxTrace_.empty()) {
    if (hooks_.dump) hooks_.dump("<RX", rxTrace_.data(), rxTrace_.size());
    rxTrace_.clear();
  }
}

void Link::traceTx(std::uint8_t byte) {
  if (!traceOn_) return;
  if (!rxTrace_.empty()) flushTrace();
  txTrace_.push_back(byte);
  if (txTrace_.size() >= kReplyMax) flushTrace();
}

void Link::traceRx(std::uint8_t byte) {
  if (!traceOn_) return;
  if (!txTrace_.empty()) flushTrace();
  rxTrace_.push_back(byte);
  if (rxTrace_.size() >= kReplyMax) flushTrace();
}

// Bytes ---------------------------------------------------------------------------

void Link::sendByte(std::uint8_t byte) {
  traceTx(byte);
  KXAUX_SendCommChar(port_, byte);
}

int Link::readByte(std::uint32_t waitMs) {
  const int c = waitMs == 0 ? KXAUX_GetCommChar(port_) : KXAUX_GetCommCharWait(port_, waitMs);
  if (c >= 0) traceRx(static_cast<std::uint8_t>(c));
  return c;
}

void Link::purge() {
  KXAUX_FlushComm(port_, 0);
  KXAUX_FlushComm(port_, 1);
}

// A line that keeps babbling must not hold the checkout: the drop ends at a
// limit even while bytes still come.
void Link::drainInput() {
  const std::uint32_t end = KXAUX_GetCurrentTime() + kDrainLimitMs;
  while (readByte(0) >= 0) {
    if (tickPassed(KXAUX_GetCurrentTime(), end)) break;
  }
  flushTrace();
}

// The exchange ----------------------------------------------------------------------

void Link::setLastError(std::int32_t code, std::string text) {
  lastError_ = code;
  lastErrorText_ = std::move(text);
}

bool Link::sendFrame(const Bytes& frame) {
  for (const std::uint8_t b : frame) {
    traceTx(b);
    if (KXAUX_SendCommChar(port_, b) == 0) return false;
  }
  flushTrace();
  return true;
}

bool Link::waitAck(std::uint32_t timeoutMs) {
  std::uint32_t deadline = timeoutMs;
  yield(&deadline, 1);
  for (;;) {
    const int c = readByte(0);
    if (c == kAck) return true;
    if (c == kNak) return false;
    if (c < 0 && yield(&deadline, 0) == 1) return false;
  }
}

Link::Received Link::receiveFrame(std::uint32_t timeoutMs, Bytes* body) {
  body->clear();
  const std::uint32_t now = KXAUX_GetCurrentTime();
  if (tickPassed(now, exchangeEnd_)) return Received::kTimeout;
  const std::uint32_t left = exchangeEnd_ - now;
  std::uint32_t deadline = timeoutMs < left ? timeoutMs : left;
  yield(&deadline, 1);
  for (;;) {
    const int c = readByte(0);
    if (c == kStx) break;
    if (c == kEsc) {
      readByte(kEscByteMs);
      continue;
    }
    if (c < 0 && yield(&deadline, 0) == 1) return Received::kTimeout;
  }
  std::uint16_t sum = kCheckSeed;
  deadline = timeoutMs < left ? timeoutMs : left;
  yield(&deadline, 1);
  for (;;) {
    int c = readByte(kReplyByteMs);
    if (c == kEtx) break;
    if (c < 0) {
      if (yield(&deadline, 0) == 1) {
        logTrace("Nao recebeu ETX");
        purge();
        return Received::kTimeout;
      }
      continue;
    }
    sum = static_cast<std::uint16_t>(sum + c);
    if (c == kEsc) {
      c = readByte(kEscByteMs);
      if (c < 0) continue;
      sum = static_cast<std::uint16_t>(sum + c);
    }
    if (body->size() < kReplyMax) body->push_back(static_cast<std::uint8_t>(c));
  }
  int received = 0;
  int digits = 0;
  for (; digits < 4; ++digits) {
    const int v = hexValue(readByte(kCheckDigitMs));
    if (v < 0) break;
    received = received * 16 + v;
  }
  if (digits < 4) {
    logTrace("Nao recebeu CRC");
    return Received::kBadCheck;
  }
  if (received != sum) {
    logTrace("CRC diferente (%04X != %04X)", static_cast<unsigned>(sum),
             static_cast<unsigned>(received));
    return Received::kBadCheck;
  }
  return Received::kFrame;
}

// Strays and intermediate frames each grant one more reception, but never
// beyond the exchange's own deadline: a printer that keeps sending them
// cannot hold the checkout.
bool Link::receiveReply(std::uint32_t timeoutMs) {
  exchangeEnd_ = KXAUX_GetCurrentTime() + timeoutMs * kReceptions;
  Bytes body;
  for (int receptions = kReceptions; receptions > 0;) {
    --receptions;
    const Received r = receiveFrame(timeoutMs, &body);
    if (r == Received::kTimeout) return false;
    if (r == Received::kBadCheck) {
      if (receptions == 0) {
        purge();
        return false;
      }
      sendByte(kNak);
      flushTrace();
      continue;
    }
    sendByte(kAck);
    flushTrace();
    if (body.empty() || body[0] == kIntermediate || body[0] != sequence_) {
      ++receptions;
      continue;
    }
    const std::optional<Reply> reply = ParseReply(body.substr(1));
    if (!reply) {
      // Its return code never came: nothing says the printer did it.
      logError("Resposta curta (%u bytes) no Comando %04X", static_cast<unsigned>(body.size()),
               static_cast<unsigned>(lastCommand_));
      return false;
    }
    reply_ = *reply;
    return true;
  }
  return false;
}

void Link::fail() {
  purge();
  setLastError(kCommFailure, kCommFailureText);
  lastCommand_ = 0;
}

bool Link::exec(std::uint16_t command, std::uint16_t extension, std::uint32_t timeoutMs) {
  const std::uint32_t t = timeoutMs == 0 ? kDefaultTimeoutMs : timeoutMs;
  acknowledged_ = false;
  if (!attached()) {
    setLastError(kCommFailure, kCommFailureText);
    lastCommand_ = 0;
    return false;
  }
  drainInput();
  KXAUX_FlushComm(port_, 0);
  KXAUX_FlushComm(port_, 1);
  sequence_ = NextSequence(sequence_);
  setLastError(0);
  reply_ = {};
  const Bytes frame = BuildRequest(sequence_, command, extension, fields_.text());
  for (int attempt = 0; attempt < tries_; ++attempt) {
    if (attempt > 0) {
      // A short pause that does not hand the host a turn, then the line
      // emptied both ways before the same frame goes again.
      KXAUX_Wait(kRetryPauseMs);
      drainInput();
      KXAUX_FlushComm(port_, 0);
      KXAUX_FlushComm(port_, 1);
    }
    if (!sendFrame(frame)) continue;
    if (!waitAck(t)) continue;
    acknowledged_ = true;
    if (!receiveReply(t)) break;
    lastCommand_ = command;
    return true;
  }
  flushTrace();
  fail();
  return false;
}

bool Link::execChecked(std::uint16_t command, std::uint16_t extension, std::uint32_t timeoutMs) {
  if (!exec(command, extension, timeoutMs)) return false;
  if (reply_.returnCode == 0) return true;
  setLastError(reply_.returnCode);
  return false;
}

std::string Link::field(std::size_t n) const {
  if (n == 0 || n > reply_.fields.size()) return {};
  return reply_.fields[n - 1];
}

long Link::number(std::size_t n) const {
  const std::string f = field(n);
  return KXAUX_StrZeroParaLong(f.c_str(), 0);
}

double Link::amount(std::size_t n) const {
  const std::string f = "00" + field(n).substr(0, 30);
  return KXAUX_StrZeroParaDouble(f.c_str(), 0, 2);
}

}  // namespace kx::ecftmfb
