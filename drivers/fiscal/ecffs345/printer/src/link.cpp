// Requests out with their tries, answers in with their time-outs, the
// status and the wait for an idle printer.
#include "kx/ecffs345/link.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"

namespace kx::ecffs345 {
namespace {

constexpr int kSendTries = 3;
constexpr int kStatusTries = 3;
constexpr int kStatusErrorTries = 4;
constexpr int kStatusBusyError = 99;
constexpr std::uint32_t kStatusRetryPauseMs = 500;
constexpr std::uint32_t kDefaultAnswerMs = 1000;

// Accepts both letter cases; -1 marks a character that is no hex digit, which status uses to
// reject an answer.
int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A status digit is at most 15, so 255 can only mean that no status has been read.
Link::Link(LinkHooks hooks) : hooks_(std::move(hooks)) { status_.fill(255); }

// Callers pass set 1 to start a wait of the given length and then set 0 to ask about it, where 1
// means the time is up and 0 that it still runs. An installed hook replaces the library wait
// completely.
int Link::yield(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
}

// Without a hook nothing is formatted. Messages longer than 511 characters are cut.
void Link::logError(const char* format, ...) {
  if (!hooks_.error) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.error(line);
}

void Link::dump(const char* title, const std::uint8_t* bytes, std::size_t count) {
  if (dumps_ && hooks_.dump) hooks_.dump(title, bytes, count);
}

void Link::purge() {
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
}

// A printer that keeps talking must not hold the checkout: the dropping
// ends at a limit even while bytes still come.
void Link::drain(bool wait) {
  if (wait) {
    // The pause lets a late answer arrive first; after it, bytes are read away until the line has
    // been quiet for kQuietMs.
    std::uint32_t pause = kDrainPauseMs;
    yield(&pause, 1);
    while (yield(&pause, 0) == 0) {
    }
    const std::uint32_t end = KXAUX_GetCurrentTime() + kDrainLimitMs;
    while (KXAUX_GetCommCharWait(port_, kQuietMs) >= 0) {
      // The signed difference keeps the comparison right when the millisecond counter wraps: with
      // an end of 0x10 and a current time of 0xFFFFFFF0 it is -32, so the limit is not yet
      // reached.
      if (static_cast<std::int32_t>(KXAUX_GetCurrentTime() - end) >= 0) break;
    }
  }
  purge();
}

// One deadline covers the whole request, not each byte. On false, part of the request may already
// have reached the printer.
bool Link::sendBytes(std::span<const std::uint8_t> bytes, std::uint32_t deadlineMs) {
  std::uint32_t deadline = deadlineMs;
  yield(&deadline, 1);
  for (const std::uint8_t b : bytes) {
    for (;;) {
      // A byte is posted only after the output queue has emptied. The deadline is looked at only
      // when waiting or posting fails, so a line that keeps moving is not interrupted.
      if (KXAUX_WaitOutQueEmpty(port_, kQuietMs) != 0 && KXAUX_PostCommChar(port_, b) != 0) break;
      if (yield(&deadline, 0) == 1) return false;
    }
  }
  return true;
}

// Leaves in answer_ the bytes between the start byte and the carriage return, without either of
// them. A time-out of 0 means kDefaultAnswerMs here.
bool Link::receive(std::uint32_t timeoutMs, std::size_t maxLength, bool dumpIt) {
  answer_.clear();
  if (maxLength > kAnswerSize) maxLength = kAnswerSize;
  std::uint32_t deadline = timeoutMs == 0 ? kDefaultAnswerMs : timeoutMs;
  yield(&deadline, 1);
  // Bytes before the start are dropped, but never past the time-out.
  for (;;) {
    const int c = KXAUX_GetCommChar(port_);
    if (c == kAnswerStart) break;
    if (yield(&deadline, 0) == 1) {
      drain(true);
      return false;
    }
  }
  // An answer that never ends is cut off: the line is babbling.
  const std::size_t limit = maxLength + kAnswerSize;
  std::size_t seen = 0;
  for (;;) {
    // From the start byte on, only the gap between two bytes is timed; the overall deadline no
    // longer counts.
    const int c = KXAUX_GetCommCharWait(port_, kByteMs);
    if (c < 0 || ++seen > limit) {
      logError("Nao veio ETX no Comando %d", currentCommand_);
      errorCode_ = kErrUnknown;
      drain(true);
      return false;
    }
    if (c == kCr) break;
    // Bytes beyond maxLength are read but dropped, so an overlong answer still succeeds, cut
    // short, once its carriage return arrives.
    if (answer_.size() < maxLength) answer_.push_back(static_cast<std::uint8_t>(c));
  }
  if (dumpIt) dump("<RX", answer_.data(), answer_.size());
  if (!answer_.empty() && answer_[0] == 'E') {
    const std::string number(answer_.begin() + 1, answer_.end());
    const int printerError = std::atoi(number.c_str());
    // The added one keeps a printer error 0 apart from kNoError: "E12" gives 13 and "E0" gives 1.
    errorCode_ = printerError + 1;
    if (currentCommand_ != kStatusCommand) {
      logError("Erro %d no Comando %d", printerError, currentCommand_);
    }
    return false;
  }
  return true;
}

// Only sends; the answer has to be fetched with receive.
bool Link::send(std::uint8_t command, std::span<const std::uint8_t> data) {
  if (!attached()) return false;
  currentCommand_ = command;
  Bytes request;
  request.reserve(data.size() + 2);
  request.push_back(command == kStatusCommand ? kGs : kEsc);
  request.push_back(command);
  request.append(data.begin(), data.end());
  dump(">TX", request.data(), request.size());
  for (int attempt = 0; attempt < kSendTries; ++attempt) {
    // Empties both queues before each try, so remains of an earlier answer are not read as the
    // answer to this request.
    purge();
    if (sendBytes(request, kSendDeadlineMs)) return true;
  }
  drain(true);
  errorCode_ = kErrUnknown;
  logError("Erro no Envio do Comando %d", command);
  return false;
}

bool Link::status() {
  // The values stay at 255 unless a complete answer is decoded, so a failed read never leaves an
  // older status behind.
  status_.fill(255);
  if (!attached()) return false;
  int tries = kStatusTries;
  for (int attempt = 0; attempt < tries; ++attempt) {
    // receive checks this number to keep printer errors on status requests out of the log. The
    // caller's command number is lost here, which is why waitIdle saves it.
    currentCommand_ = kStatusCommand;
    const std::uint8_t request[] = {kGs, kStatusCommand};
    if (!sendBytes(request, kStatusSendMs)) {
      errorCode_ = kErrUnknown;
      return false;
    }
    if (!receive(kStatusAnswerMs, status_.size(), false)) continue;
    // Every position must hold a hex digit and the length must match exactly before a value is
    // stored.
    bool digits = answer_.size() == status_.size();
    for (std::size_t i = 0; digits && i < status_.size(); ++i) digits = hexValue(answer_[i]) >= 0;
    if (digits) {
      for (std::size_t i = 0; i < status_.size(); ++i) {
        status_[i] = static_cast<std::uint8_t>(hexValue(answer_[i]));
      }
      return true;
    }
    logError("Erro em le_status() Tamanho = %d", static_cast<int>(answer_.size()));
    if (errorCode_ == kStatusBusyError) {
      std::uint32_t pause = kStatusRetryPauseMs;
      yield(&pause, 1);
      while (yield(&pause, 0) == 0) {
      }
      tries = kStatusErrorTries;
    }
  }
  status_.fill(255);
  return false;
}

// A printer that stays busy fails the command at its time-out: the host
// gets an answer instead of waiting for good.
bool Link::waitIdle(std::uint32_t timeoutMs) {
  const int command = currentCommand_;
  std::uint32_t deadline = timeoutMs;
  yield(&deadline, 1);
  for (;;) {
    const bool read = status();
    // Put back after each poll so that the messages name the command being waited for and not the
    // status request.
    currentCommand_ = command;
    if (!read) return false;
    if (!busy()) return true;
    // Tested only after a busy status, so the printer is polled at least once even with a very
    // short time-out.
    if (yield(&deadline, 0) == 1) {
      errorCode_ = kErrUnknown;
      logError("Impressora ocupada no Comando %d", command);
      return false;
    }
  }
}

bool Link::command(std::uint8_t code, std::span<const std::uint8_t> data, std::uint32_t timeoutMs) {
  // Set in advance because receive reports a missing start byte without setting a code itself.
  errorCode_ = kErrUnknown;
  if (!send(code, data)) return false;
  if (!receive(timeoutMs)) return false;
  // A time-out of 0 skips the idle wait and reports failure, yet the answer stays readable in
  // answer_ and the error code stays kErrUnknown.
  if (timeoutMs == 0) return false;
  // The status polls must not take the command's answer's place.
  Bytes kept = std::move(answer_);
  const bool idle = waitIdle(timeoutMs);
  // Restored before the result is tested, so the answer is kept even when the printer never became
  // idle.
  answer_ = std::move(kept);
  if (!idle) return false;
  // Success is recorded only here, after both the answer and the idle wait.
  errorCode_ = kNoError;
  return true;
}

}  // namespace kx::ecffs345
