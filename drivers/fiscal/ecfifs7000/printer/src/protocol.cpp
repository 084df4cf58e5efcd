#include "kx/ecfifs7000/protocol.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kx/kxaux/comm.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/time.h"

namespace kx::ecfifs7000 {
namespace {

constexpr std::uint32_t kDsrOn = 0x0020;
constexpr std::uint32_t kQueueDrainMs = 100;
constexpr std::uint32_t kByteGapMs = 5000;
constexpr std::uint32_t kBadStartPauseMs = 200;
// How soon an answer that follows a late one must start to be taken for it.
constexpr std::uint32_t kFollowingAnswerMs = 200;
constexpr unsigned kUnansweredLimit = 64;
constexpr std::uint32_t kExchangeDrainGapMs = 10;
constexpr std::uint32_t kExchangeDrainLimitMs = 1000;
constexpr std::uint32_t kLogTimeoutAboveMs = 2000;
constexpr int kSends = 3;
constexpr unsigned kCancelCoupon = 5;
constexpr unsigned kShortStatus = 23;
constexpr std::size_t kShortStatusLength = 12;

struct KnownRefusal {
  int errorClass;
  const char* text;
};
constexpr KnownRefusal kKnownRefusals[] = {
    {1, "ERRO-COMANDO INVALIDO"},
    {2, "ERRO-TOTAL: NAO HOUVE LANCAMENTO"},
    {3, "ERRO-OPERACAO NAO ENCERRADA"},
};

bool startsWithNoCase(const std::string& text, const char* start) {
  const std::size_t n = std::strlen(start);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(start[i])))
      return false;
  }
  return true;
}

int classOf(const std::string& text) {
  for (const auto& k : kKnownRefusals) {
    if (startsWithNoCase(text, k.text)) return k.errorClass;
  }
  return 0;
}

}  // namespace

Protocol::Protocol(Hooks hooks, const Settings& settings, const Variant& variant)
    : hooks_(std::move(hooks)), settings_(settings), variant_(variant) {
  area_.fill('0');
  area_[kAnswerArea] = '\0';
}

void Protocol::attach(std::int32_t port) {
  port_ = port;
  length_ = 0;
  counter_ = 1;
  stamp_ = 0;
  sequenceKnown_ = false;
  unanswered_ = 0;
}

void Protocol::trace(const char* format, ...) {
  if (!settings_.trace || !hooks_.trace) return;
  char line[1200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.trace(line);
}

void Protocol::logError(const char* format, ...) {
  if (!hooks_.error) return;
  char line[1200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.error(line);
}

int Protocol::yieldStep(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
}

std::string Protocol::text(std::size_t from, std::size_t count) const {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(at(from + i));
  return out;
}

double Protocol::number(std::size_t from, std::size_t count, int decimals) const {
  const std::string digits = text(from, count);
  return KXAUX_StrZeroParaDouble(digits.c_str(), static_cast<std::int32_t>(digits.size()),
                                 decimals);
}

void Protocol::reset() {
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
  length_ = 0;
  counter_ = 1;
  // The counter starts again from 1, so a stamp kept from before would match
  // it again later and serve registers read before other commands ran.
  stamp_ = 0;
  trace("RESET HARD COM (%d)", port_);
}

void Protocol::drain(std::uint32_t gapMs, std::uint32_t limitMs) {
  const std::uint32_t end = KXAUX_GetCurrentTime() + limitMs;
  while (static_cast<std::int32_t>(KXAUX_GetCurrentTime() - end) < 0) {
    if (KXAUX_GetCommCharWait(port_, gapMs) < 0) return;
  }
}

bool Protocol::send(std::uint32_t timeoutMs) {
  const std::uint32_t start = KXAUX_GetCurrentTime();
  std::uint32_t deadline = timeoutMs;
  yieldStep(&deadline, 1);
  std::size_t next = 0;
  const std::string bytes = std::string(1, static_cast<char>(kEsc)) + request_;
  while (next < bytes.size()) {
    if (KXAUX_WaitOutQueEmpty(port_, kQueueDrainMs) != 0 &&
        (!variant_.dsrTest || (KXAUX_GetCommStatus(port_) & kDsrOn) != 0) &&
        KXAUX_PostCommChar(port_, static_cast<std::uint8_t>(bytes[next])) != 0) {
      ++next;
      continue;
    }
    if (yieldStep(&deadline, 0) != 0) {
      trace("Falha em send_commblock apos %lu Milisegundos",
            static_cast<unsigned long>(KXAUX_GetCurrentTime() - start));
      return false;
    }
  }
  return true;
}

bool Protocol::readAnswer(std::uint32_t timeoutMs) {
  length_ = 0;
  std::uint32_t deadline = timeoutMs;
  yieldStep(&deadline, 1);
  for (;;) {
    const int c = KXAUX_GetCommChar(port_);
    if (c >= 0) {
      if (length_ == 0) {
        if (c == kAnswerStart) {
          area_[length_++] = kAnswerStart;
        } else if (variant_.lostBytesToErrorLog) {
          logError("PERDA: %02X", static_cast<unsigned>(c));
        } else {
          trace("PERDA: %02X", static_cast<unsigned>(c));
        }
        continue;
      }
      if (c != kDone && c != kRefused) {
        KXAUX_Wait(kBadStartPauseMs);
        return false;
      }
      area_[length_++] = static_cast<char>(c);
      break;
    }
    if (yieldStep(&deadline, 0) != 0) return false;
  }
  // A line that keeps sending without '}' must not hold the checkout: past
  // twice the room of the longest answer kept, it is no answer. A count, not
  // a time, so a slow line never loses an answer the printer really sent.
  for (std::size_t seen = 0;; ++seen) {
    if (seen > kAnswerArea + kAnswerLimit) return false;
    const int c = KXAUX_GetCommCharWait(port_, kByteGapMs);
    if (c < 0) return false;
    if (c == kEnd) break;
    if (length_ < kAnswerLimit) area_[length_++] = static_cast<char>(c);
  }
  return true;
}

bool Protocol::receive(std::uint32_t timeoutMs) {
  if (!readAnswer(timeoutMs)) return false;
  // The printer answers in order: a request whose answer never came may
  // still be answered, before this one. An answer followed at once by
  // another was that late one; the last is this request's.
  for (; unanswered_ > 0; --unanswered_) {
    const auto kept = area_;
    const std::size_t keptLength = length_;
    std::fill(area_.begin(), area_.begin() + kAnswerArea, '0');
    if (!readAnswer(kFollowingAnswerMs)) {
      area_ = kept;
      length_ = keptLength;
      break;
    }
  }
  unanswered_ = 0;
  return true;
}

bool Protocol::exchange(unsigned command, const char* data, std::uint32_t timeoutMs) {
  if (busy_ && variant_.busyWaitMs != 0) {
    std::uint32_t deadline = variant_.busyWaitMs;
    yieldStep(&deadline, 1);
    while (busy_ && yieldStep(&deadline, 0) == 0) {
    }
  }
  busy_ = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  // Host texts are cut so the request keeps its '}' within the printer's
  // limit: a request cut through its end would never finish.
  char number[8];
  std::snprintf(number, sizeof number, ".%02u", command % 100);
  std::string body = data ? data : "";
  // '}' would end the request inside a host's text and send the rest as
  // stray bytes; no field of any command holds one.
  std::replace(body.begin(), body.end(), kEnd, ')');
  const std::size_t room = kRequestLimit - std::strlen(number) - 1;
  if (body.size() > room) body.resize(room);
  request_ = number + body + "}";
  if (++counter_ == 0) counter_ = 1;
  if (timeoutMs == 0) timeoutMs = settings_.timeOutRx;

  std::fill(area_.begin(), area_.begin() + kAnswerArea, '0');
  area_[kAnswerArea] = '\0';
  lastError_ = kNoAnswerText;
  errorNumber_ = 0;
  refused_ = false;
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
  length_ = 0;
  if (variant_.traceTraffic) {
    drain(kExchangeDrainGapMs, kExchangeDrainLimitMs);
    trace(">TX: ESC%s", request_.c_str());
  }

  const bool sent = send(timeoutMs);
  if (sent && receive(timeoutMs)) {
    const char keep = area_[length_];
    area_[length_] = '\0';
    parse();
    if (variant_.traceTraffic) trace("<RX: %s", area_.data());
    area_[length_] = keep;
    // A refusal of a variant that numbers its errors is a command that failed.
    return !refused_;
  }
  if (variant_.traceTraffic) trace("<rx: TIMEOUT");
  if (sent && unanswered_ < kUnansweredLimit) ++unanswered_;
  // The request may have reached the printer and run there.
  sequenceKnown_ = false;
  if (timeoutMs > kLogTimeoutAboveMs) {
    if (variant_.timeoutToErrorLog) {
      logError("TIMEOUT = %lu Comando: %s", static_cast<unsigned long>(timeoutMs),
               request_.c_str());
    } else {
      trace("TIMEOUT = %lu Comando: %s", static_cast<unsigned long>(timeoutMs), request_.c_str());
    }
  }
  if (variant_.resetAfterFailure) {
    reset();
  } else {
    KXAUX_FlushComm(port_, 1);
    KXAUX_FlushComm(port_, 0);
    // A broken answer is no answer: the sequence check must ask the
    // printer's count.
    length_ = 0;
  }
  return false;
}

// A damaged count ("9e99", "-001") would read as a number far from any the
// printer keeps: only four digits are taken.
bool Protocol::takeCount(std::size_t from) {
  for (std::size_t i = from; i < from + 4; ++i) {
    if (at(i) < '0' || at(i) > '9') return false;
  }
  sequence_ = static_cast<int>(number(from, 4));
  sequenceKnown_ = true;
  return true;
}

void Protocol::parse() {
  lastError_.clear();
  errorClass_ = 0;
  errorNumber_ = 0;
  refused_ = false;
  if (area_[1] == kDone) {
    // The printer ran it, so its count moved on: without the count in the
    // answer the one kept is behind.
    if (length_ <= 5 || !takeCount(2)) sequenceKnown_ = false;
    return;
  }
  if (area_[2] != 'P' && area_[2] != 'L' && length_ > 6) {
    lastError_.assign(area_.data() + 6, std::min(length_ - 6, kErrorTextLimit));
    if (variant_.errorNumberAt != 0) {
      // The number's digits from its byte on. A refusal without one still
      // fails, with no number to tell the host.
      int n = 0;
      for (std::size_t i = variant_.errorNumberAt; i < length_ && i < variant_.errorNumberAt + 4;
           ++i) {
        if (area_[i] < '0' || area_[i] > '9') break;
        n = n * 10 + (area_[i] - '0');
      }
      errorNumber_ = n;
      refused_ = true;
    } else {
      errorClass_ = classOf(lastError_);
    }
    return;
  }
  if (variant_.errorNumberAt != 0) errorNumber_ = -2;
  // The count is taken only from an answer that holds it: the area past a
  // short answer reads '0000', which the sequence check would take for the
  // count after 9999.
  if (length_ >= kShortStatusLength) takeCount(8);
  if (area_[5] == '5') {
    lastError_ = ".Sem Papel";
  } else {
    lastError_ = ".Estado Impressora: " + text(3, 3);
  }
}

bool Protocol::command(unsigned cmd, const char* data, std::uint32_t timeoutMs) {
  for (int send = 0; send < kSends; ++send) {
    if (!exchange(cmd, data, timeoutMs)) return false;
    if (errorClass_ == 0 || !variant_.classRetries) return true;
    // The cancel clears the way for a resend; after the last send there is
    // none to clear it for.
    if (errorClass_ >= 2 && send + 1 < kSends) {
      const std::string again = request_;
      const bool answered = exchange(kCancelCoupon, nullptr, 0);
      invalidateCache();
      request_ = again;
      if (!answered) return false;
    }
  }
  return false;
}

bool Protocol::commandPatient(unsigned cmd, const char* data) {
  const std::uint32_t tries =
      std::max<std::uint32_t>(1, settings_.timeOutRx / variant_.patientTryMs);
  for (std::uint32_t i = 0; i < tries; ++i) {
    if (command(cmd, data, variant_.patientTryMs)) return true;
    // A refused command is not retried: the printer has answered.
    if (refused_) return false;
  }
  return false;
}

bool Protocol::commandChecked(unsigned cmd, const char* data, std::uint32_t timeoutMs) {
  // After a command whose answer never came the count kept may be behind
  // the printer's: a refused command whose answer is lost next would then
  // read as one that ran. The printer is asked first.
  if (!sequenceKnown_ && !shortStatus()) return false;
  // The printer's count wraps from 9999 to 0: so must the expectation, or a
  // command that ran at the wrap would be sent again.
  const int expected = (sequence_ + 1) % kSequenceModulo;
  for (int send = 0; send < kSends; ++send) {
    const bool answered = command(cmd, data, timeoutMs);
    if (answered && done()) return true;
    // A refusal that fails the command: the printer did not run it.
    if (refused_) return false;
    // A printer whose every command goes once takes a state report as its
    // last word; only an answer that never came is asked after.
    if (answered && !variant_.resendAnswered) return false;
    if (length_ == 0 && !shortStatus()) return false;
    if (sequence_ == expected) return true;
    trace("Retransmissao SeqImp=%04d ProxSeq=%04d", sequence_, expected);
  }
  return false;
}

bool Protocol::shortStatus() {
  const std::uint32_t tries =
      std::max<std::uint32_t>(1, settings_.timeOutRx / variant_.patientTryMs);
  for (std::uint32_t i = 0; i < tries; ++i) {
    if (!command(kShortStatus, nullptr, variant_.patientTryMs)) {
      if (refused_) return false;
      continue;
    }
    if (length_ == kShortStatusLength && area_[2] == 'P' && takeCount(8)) {
      paper_ = area_[5] != '5';
      return true;
    }
    // Not a short status: the answer of an earlier command, come after its
    // time-out. The printer's own answer is still to come.
  }
  return false;
}

}  // namespace kx::ecfifs7000
