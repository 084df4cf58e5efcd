/*
 * Sends one-letter commands to the printer over a serial port and collects its answers.
 * sendCommand frames a command, writes it byte by byte and reads a two-byte reply; when data
 * follows, receiveAnswer fills fields_ one block at a time through receiveBlock. exec sits on top
 * and, after a refusal, reads the status to decide whether sending again makes sense. outcome_
 * carries the reason for a failure from sendCommand to its callers, and both it and fields_ are
 * reset by the next command, status reads included, so they must be used before that.
 */
#include "kx/ecf375ep/protocol.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"

namespace kx::ecf375ep {
namespace {

constexpr std::uint32_t kDsrDefaultMs = 5000;
constexpr std::uint32_t kDsrOn = 0x0020;
constexpr std::uint32_t kReadingWaitMs = 30000;
constexpr std::uint32_t kWriteRetryMs = 100;
constexpr std::uint32_t kWriteLimitMs = 3000;
constexpr std::uint32_t kDrainMs = 10000;
constexpr std::uint32_t kAnswerByteMs = 12000;
constexpr std::uint32_t kAnswerCrMs = 500;
constexpr std::uint32_t kBlockByteMs = 500;
constexpr std::uint32_t kBlockEndMs = 300;
// receiveBlock triples this figure and kNextBlockMs, so the start of the first block may take up
// to 30 s and that of a later one 600 ms.
constexpr std::uint32_t kFirstBlockMs = 10000;
constexpr int kFirstBlockTries = 3;
constexpr std::uint32_t kNextBlockMs = 200;
constexpr std::size_t kTotalsBlockLimit = 10;
constexpr std::size_t kBlockLimit = 32000;
constexpr int kExecSends = 5;
constexpr int kExecTries = 2;
constexpr int kStatusReads = 3;
constexpr std::uint32_t kAfterPauseMs = 400;
constexpr std::uint32_t kBusyPauseMs = 200;
constexpr int kRepeatsSkipped = 3;

std::uint32_t atLeast(std::uint32_t value, std::uint32_t floor) { return std::max(value, floor); }

// The signed difference keeps the test right when the tick counter wraps: with an end of 0x10 and
// a current tick of 0xFFFFFFF0 it is -32, so not yet passed. Deadlines must lie less than 2^31 ms
// ahead.
bool passed(std::uint32_t endTick) {
  return static_cast<std::int32_t>(KXAUX_GetCurrentTime() - endTick) >= 0;
}

}  // namespace

Protocol::Protocol(Hooks hooks, const Settings& settings)
    : hooks_(std::move(hooks)), settings_(settings) {}

void Protocol::trace(const char* format, ...) {
  if (!settings_.trace || !hooks_.trace) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.trace(line);
}

void Protocol::logError(const char* format, ...) {
  if (!hooks_.error) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.error(line);
}

// Every wait loop here first calls this with set = 1 to start the countdown, then with 0 until a
// nonzero result ends the wait.
int Protocol::yieldStep(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
}

void Protocol::pause(std::uint32_t ms) { KXAUX_Wait(ms); }

void Protocol::purge() {
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
}

// The reopen hook may hand back a different handle, so port_ has to take its result; later reads
// and writes use it.
void Protocol::resetPort() {
  trace("<< RX: ResetCom");
  if (hooks_.reopen) {
    port_ = hooks_.reopen();
  } else {
    purge();
  }
}

void Protocol::noteError(int code) {
  lastError_ = code;
  if (settings_.trace) logError("UltimoErro = %d", code);
}

// DSR is looked at before any waiting, so a ready printer costs no delay. An ms of 0 means the 5 s
// default.
bool Protocol::waitDsr(std::uint32_t ms) {
  if (ms == 0) ms = kDsrDefaultMs;
  if ((KXAUX_GetCommStatus(port_) & kDsrOn) != 0) return true;
  std::uint32_t deadline = ms;
  yieldStep(&deadline, 1);
  while (yieldStep(&deadline, 0) == 0) {
    if ((KXAUX_GetCommStatus(port_) & kDsrOn) != 0) return true;
  }
  trace("DSR Nao Ligou em %lu ms", static_cast<unsigned long>(ms));
  return false;
}

void Protocol::waitNotReading(std::uint32_t ms) {
  if (!reading_) return;
  std::uint32_t deadline = ms;
  yieldStep(&deadline, 1);
  while (reading_ && yieldStep(&deadline, 0) == 0) {
  }
}

int Protocol::getByte(std::uint32_t ms) { return getByteBy(ms, KXAUX_GetCurrentTime() + ms); }

// Reads the queue once before looking at endTick, so a byte that has already arrived is returned
// even after the deadline. Callers that skip bytes in a loop cannot rely on a timeout alone while
// the queue still holds data. The wait for DSR has its own limit of ms.
int Protocol::getByteBy(std::uint32_t ms, std::uint32_t endTick) {
  waitNotReading(kReadingWaitMs);
  if (!waitDsr(ms)) return -1;
  reading_ = true;
  int c = KXAUX_GetCommChar(port_);
  if (c < 0 && !passed(endTick)) {
    std::uint32_t deadline = endTick - KXAUX_GetCurrentTime();
    yieldStep(&deadline, 1);
    do {
      c = KXAUX_GetCommChar(port_);
    } while (c < 0 && yieldStep(&deadline, 0) == 0);
  }
  if (c < 0) trace("TIMEOUT GetChar (%lu)", static_cast<unsigned long>(ms));
  reading_ = false;
  return c;
}

// Returns true only once the output queue has drained, so frames go out one byte at a time. A byte
// the port will not take is offered again every 100 ms for about 3 s.
bool Protocol::putByte(std::uint8_t byte) {
  if (!waitDsr(kDsrDefaultMs)) return false;
  if (KXAUX_SendCommChar(port_, byte) == 0) {
    const std::uint32_t end = KXAUX_GetCurrentTime() + kWriteLimitMs;
    bool sent = false;
    while (!sent && !passed(end)) {
      pause(kWriteRetryMs);
      sent = KXAUX_SendCommChar(port_, byte) != 0;
    }
    if (!sent) {
      trace("TIMEOUT SendChar (Post)");
      return false;
    }
  }
  if (KXAUX_WaitOutQueEmpty(port_, kDrainMs) == 0) {
    trace("TIMEOUT SendChar");
    return false;
  }
  return true;
}

// Bytes before a block's start are skipped within one deadline for them
// all: a line that keeps babbling must not hold the checkout.
int Protocol::receiveBlock(std::string* data, std::uint32_t firstByteMs, int tries, bool* last) {
  int repeats = 0;
  for (int attempt = 0; attempt < tries; ++attempt) {
    const std::uint32_t skipEnd = KXAUX_GetCurrentTime() + 3 * firstByteMs;
    int c;
    do {
      c = getByteBy(3 * firstByteMs, skipEnd);
      if (c < 0) {
        trace("RX Nao recebeu resposta");
        return -1;
      }
    } while (c != kFrameStart);

    bool good = false;
    const int sequence = getByte(kBlockByteMs);
    const int kind = getByte(kBlockByteMs);
    const int n = getByte(kBlockByteMs);
    std::string bytes;
    bool isLast = false;
    if (sequence >= 0 && kind >= 0 && n >= 0) {
      // The sum covers kind, length and data modulo 256, but neither the start mark nor the
      // sequence byte.
      auto sum = static_cast<std::uint8_t>(kind + n);
      bool complete = true;
      for (int i = 0; i < n && complete; ++i) {
        const int d = getByte(kBlockByteMs);
        if (d < 0) {
          complete = false;
        } else {
          bytes.push_back(static_cast<char>(d));
          sum = static_cast<std::uint8_t>(sum + d);
        }
      }
      const int check = complete ? getByte(kBlockByteMs) : -1;
      if (check >= 0 && static_cast<std::uint8_t>(check) == sum) {
        // Bytes between the check byte and the block's end mark are skipped
        // within one deadline too, for the same reason.
        const std::uint32_t endBy = KXAUX_GetCurrentTime() + kBlockEndMs;
        int end = getByteBy(kBlockEndMs, endBy);
        while (end >= 0 && end != kCr && end != kLastBlock) {
          // The deadline is tested here as well because getByteBy would keep returning bytes that
          // are already queued.
          end = passed(endBy) ? -1 : getByteBy(kBlockEndMs, endBy);
        }
        if (end == kLastBlock) {
          isLast = true;
          end = getByte(kBlockEndMs) == kCr ? kCr : -1;
        }
        good = end == kCr;
      }
    }
    if (!good) {
      putByte(kRefused);
      continue;
    }
    putByte(kAccepted);
    if (sequence == lastBlockSequence_) {
      // The printer missed our acknowledgement and sent the block again:
      // that costs the block none of its tries, within a few repeats.
      trace("RX bloco repetido %d", sequence);
      // Stepping back cancels the loop's own increment. With tries = 1, three repeats are free and
      // a fourth uses up the only try.
      if (++repeats <= kRepeatsSkipped) --attempt;
      continue;
    }
    lastBlockSequence_ = sequence;
    if (hooks_.dump && settings_.trace) {
      hooks_.dump("<RX", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    *data = std::move(bytes);
    *last = isLast;
    return static_cast<int>(data->size());
  }
  trace("RX Nao recebeu resposta");
  return -1;
}

// The answer counts only when it came whole: a cut answer would read as
// zero totals or a short tax table. Blocks beyond the buffer are still
// acknowledged, so the printer finishes, but they are not kept.
bool Protocol::receiveAnswer(char letter, std::uint32_t firstByteMs, int tries) {
  fields_.clear();
  stored_ = 0;
  counted_ = 0;
  // An answer to 'V' is complete at its tenth block even without a last-block mark; other answers
  // normally end at the mark.
  const std::size_t limit = letter == 'V' ? kTotalsBlockLimit : kBlockLimit;
  bool last = false;
  std::string data;
  if (receiveBlock(&data, firstByteMs, tries, &last) < 0) return false;
  for (std::size_t blocks = 1;; ++blocks) {
    // Each field is charged one byte more than its data, so an empty block still takes up room.
    if (stored_ + data.size() + 1 <= kAnswerBuffer) {
      stored_ += data.size() + 1;
      counted_ = std::min(kCountedLimit, counted_ + data.size() + 1);
      fields_.push_back(std::move(data));
    } else {
      trace("RX resposta acima de %u bytes", static_cast<unsigned>(kAnswerBuffer));
    }
    if (last || blocks >= limit) return true;
    data.clear();
    // Later blocks get a single try. A failure empties fields_, and sendCommand then repeats the
    // whole command.
    if (receiveBlock(&data, kNextBlockMs, 1, &last) < 0) {
      fields_.clear();
      counted_ = 0;
      return false;
    }
  }
}

// Data must be at most 255 bytes, because its length travels in one byte. Returns true on a plain
// acknowledgement or once a whole answer has been stored.
bool Protocol::sendCommand(char letter, std::string_view data, int tries) {
  fields_.clear();
  counted_ = 0;
  outcome_ = kOutcomeNone;
  // The number advances once per call and not per attempt, so every retry carries the same
  // sequence byte and the printer can recognise a command it has already run. Zero is skipped on
  // wrapping: 255 is followed by 1.
  sequence_ = sequence_ == 255 ? 1 : static_cast<std::uint8_t>(sequence_ + 1);
  pause(atLeast(settings_.timeOut, 50));

  std::vector<std::uint8_t> frame = {kFrameStart, sequence_, static_cast<std::uint8_t>(letter),
                                     static_cast<std::uint8_t>(data.size())};
  auto sum = static_cast<std::uint8_t>(letter + static_cast<std::uint8_t>(data.size()));
  for (const char d : data) {
    frame.push_back(static_cast<std::uint8_t>(d));
    sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(d));
  }
  frame.push_back(sum);
  const std::size_t dataEnd = 4 + data.size();

  for (int attempt = 0; attempt < tries; ++attempt) {
    // Drops leftovers of an earlier exchange, which would otherwise be read as the reply to this
    // frame.
    purge();
    trace(">> Comando: %c %.*s", letter, static_cast<int>(data.size()), data.data());
    bool sent = true;
    for (std::size_t i = 0; i < frame.size() && sent; ++i) {
      if (putByte(frame[i])) continue;
      // A write failure inside the data gives up at once and leaves kOutcomeNone, while one in the
      // four header bytes or the checksum goes on to the next attempt. For the data "B", index 4
      // is data and index 5 the checksum.
      if (i >= 4 && i < dataEnd) {
        logError("Erro SendChar Comando %c", letter);
        return false;
      }
      trace("TIMEOUT em TX");
      sent = false;
    }
    if (sent) {
      if (hooks_.dump && settings_.trace) hooks_.dump(">TX", frame.data(), frame.size());
      const int answer = getByte(kAnswerByteMs);
      const int cr = answer >= 0 ? getByte(kAnswerCrMs) : -1;
      if (cr == kCr && answer == kAccepted) return true;
      if (cr == kCr && answer == kDataFollows) {
        if (receiveAnswer(letter, kFirstBlockMs, kFirstBlockTries)) return true;
      } else if (cr == kCr && answer == kRefused) {
        outcome_ = kOutcomeNak;
        // A refusal makes the cached status stale, so the next readStatus asks the printer even
        // without force.
        status_.valid = false;
        trace("<< RX: NAK");
        return false;
      } else {
        trace("<< RX: %02X", static_cast<unsigned>(answer & 0xFF));
      }
    }
    resetPort();
  }
  // Set only after the last attempt. exec takes it as final, which keeps a dead line from costing
  // five rounds of timeouts.
  outcome_ = kOutcomeNoAnswer;
  noteError(kErrCommunication);
  logError("Erro TX Comando %c", letter);
  return false;
}

// Sends up to five times. A refused command goes out again only if the status shows a busy printer
// or error 'p'; any other error letter ends the call and stays in lastError_. Each send here is a
// new command with a new sequence byte, unlike the attempts inside sendCommand.
bool Protocol::exec(char letter, std::string_view data, unsigned flags) {
  for (int send = 0; send < kExecSends; ++send) {
    if (sendCommand(letter, data, kExecTries)) {
      if ((flags & kPauseAfter) != 0) pause(kAfterPauseMs);
      return true;
    }
    if (outcome_ == kOutcomeNoAnswer) return false;
    if (outcome_ == kOutcomeNak) {
      if (!readStatus(true)) return false;
      if (!status_.busy && status_.error != 'p') return false;
      pause(atLeast(settings_.timeOut, 50));
    }
  }
  return false;
}

void Protocol::parseStatus(const std::string& text) {
  // An 'X' in either of the first two places means busy. Only busy, state and error are set then;
  // paper, drawer, valid and lastError_ keep their earlier values.
  if ((!text.empty() && text[0] == 'X') || (text.size() > 1 && text[1] == 'X')) {
    status_.busy = true;
    status_.state = 1;
    status_.error = text[0];
    return;
  }
  status_.busy = false;
  status_.state = text.empty() ? 0 : text[0];
  status_.paper = text.size() > 1 && text[1] == 'S';
  const char drawer = text.size() > 3 ? text[3] : 0;
  status_.drawer = drawer == 'S' || (drawer == 'N' && settings_.gavetaInvertida) ? 1 : 0;
  char error = 'K';
  // The place of the error letter depends on the length: index 4 for five or six characters, index
  // 5 for longer texts, where 'N' is turned into 'K'. Shorter texts count as 'K'.
  if (text.size() <= 6) {
    if (text.size() > 4) error = text[4];
  } else {
    error = text[5] == 'N' ? 'K' : text[5];
  }
  status_.error = error;
  noteError(static_cast<unsigned char>(error));
  status_.valid = true;
}

// Without force a valid cached status is enough. Only a refusal is worth another read, up to three
// in all; other failures return false at once. True means the status was read, not that the
// printer is ready.
bool Protocol::readStatus(bool force) {
  if (!force && status_.valid) return true;
  for (int i = 0; i < kStatusReads; ++i) {
    if (sendCommand('R', {}, kExecTries)) {
      trace("Estado: %s", field(0).c_str());
      parseStatus(field(0));
      return true;
    }
    if (outcome_ != kOutcomeNak) {
      trace("Erro no Estado: %d", outcome_);
      return false;
    }
  }
  return false;
}

// The deadline is tested only between polls, so an unanswered status command, with two tries of 12
// s, can carry the call well past ms. A failed poll does not end the wait.
bool Protocol::waitExecuted(std::uint32_t ms) {
  const std::uint32_t end = KXAUX_GetCurrentTime() + ms;
  while (!passed(end)) {
    pause(atLeast(settings_.timeOut, 150));
    if (!sendCommand('R', {}, kExecTries)) {
      trace("Nao Mandou R em Aguarda Executar");
      continue;
    }
    parseStatus(field(0));
    if (!status_.busy) return true;
    pause(kBusyPauseMs);
  }
  trace("TimeOut em Aguarda Executar: %lu", static_cast<unsigned long>(ms));
  return false;
}

// Wants three good readings in a row, idle and with paper; a single busy, paperless or failed one
// starts the count again.
bool Protocol::waitDocument(std::uint32_t ms) {
  const std::uint32_t end = KXAUX_GetCurrentTime() + ms;
  int inRow = 0;
  while (!passed(end)) {
    if (readStatus(true) && !status_.busy && status_.paper) {
      if (++inRow == 3) return true;
    } else {
      inRow = 0;
    }
    pause(atLeast(settings_.timeOut, 50));
  }
  return false;
}

}  // namespace kx::ecf375ep
