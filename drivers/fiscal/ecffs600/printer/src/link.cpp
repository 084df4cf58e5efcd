// Requests out with their tries, checked answers in with their time-outs,
// the error code, the status, the idle wait and the register reads.
#include "kx/ecffs600/link.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"

namespace kx::ecffs600 {
namespace {

constexpr int kTries = 3;
constexpr std::uint32_t kDefaultAnswerMs = 1000;
constexpr std::size_t kCodeDigits = 5;
// The command byte and three register digits precede the value in a register answer.
constexpr std::size_t kRegisterHead = 4;
constexpr std::uint8_t kRegisterRead = 200;
constexpr std::uint8_t kIndexedRead = 201;

// Returns -1 for anything but a hex digit, which status() uses to reject a damaged answer.
int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The check byte is the XOR of everything before it, and the closing zero lies outside it. For
// 'F', 235 and "0" that is 1C ^ 46 ^ EB ^ 30 = 81.
Bytes BuildRequest(char letter, std::uint8_t number, std::span<const std::uint8_t> data) {
  Bytes frame;
  frame.reserve(data.size() + 5);
  frame.push_back(kFs);
  frame.push_back(static_cast<std::uint8_t>(letter));
  frame.push_back(number);
  frame.append(data.begin(), data.end());
  std::uint8_t check = 0;
  for (const std::uint8_t b : frame) check ^= b;
  frame.push_back(check);
  frame.push_back(0);
  return frame;
}

// Unlike a request's check, this one starts from a seed: seven '0' characters XOR to 0x30, and the
// seed turns that into 0x07.
std::uint8_t AnswerCheck(std::span<const std::uint8_t> data) {
  std::uint8_t check = kAnswerCheckSeed;
  for (const std::uint8_t b : data) check ^= b;
  return check;
}

Link::Link(LinkHooks hooks) : hooks_(std::move(hooks)) { status_.fill(255); }

// Called with set 1 it starts the time held in deadline; called with 0 it polls, and 1 means the
// time is up. The waits in this class go through here, so a hook can replace them.
int Link::yield(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
}

void Link::pause(std::uint32_t ms) {
  std::uint32_t deadline = ms;
  yield(&deadline, 1);
  while (yield(&deadline, 0) == 0) {
  }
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
  if (!dumps_ || !hooks_.trace) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.trace(line);
}

void Link::dump(const char* title, const std::uint8_t* bytes, std::size_t count) {
  if (dumps_ && hooks_.dump) hooks_.dump(title, bytes, count);
}

void Link::purge() {
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
}

// A line that keeps babbling must not hold the checkout: the dropping ends
// at a limit even while bytes still come.
void Link::drain(bool wait) {
  if (wait) {
    pause(kDrainPauseMs);
    const std::uint32_t end = KXAUX_GetCurrentTime() + kDrainLimitMs;
    while (KXAUX_GetCommCharWait(port_, kQuietMs) >= 0) {
      // The signed difference stays right when the 32-bit clock wraps: with end at 0x10 and now at
      // 0xFFFFFFF0 it is -32, still before the end.
      if (static_cast<std::int32_t>(KXAUX_GetCurrentTime() - end) >= 0) break;
    }
  }
  purge();
}

// One deadline covers the whole span, not each byte. On false, part of the request may already
// have gone out.
bool Link::sendBytes(std::span<const std::uint8_t> bytes, std::uint32_t deadlineMs) {
  std::uint32_t deadline = deadlineMs;
  yield(&deadline, 1);
  for (const std::uint8_t b : bytes) {
    for (;;) {
      if (KXAUX_WaitOutQueEmpty(port_, 500) != 0 && KXAUX_PostCommChar(port_, b) != 0) break;
      if (yield(&deadline, 0) == 1) return false;
    }
  }
  return true;
}

// Five leading digits form the code, so "00015" followed by more text gives 15. An answer under
// six characters counts as success, and a non-digit among the five gives 0, as with a register
// answer that starts with byte 200.
void Link::setCodeFromAnswer() {
  if (answer_.size() < kCodeDigits + 1) {
    errorCode_ = kNoError;
    return;
  }
  int code = 0;
  for (std::size_t i = 0; i < kCodeDigits; ++i) {
    if (answer_[i] < '0' || answer_[i] > '9') {
      code = 0;
      break;
    }
    code = code * 10 + (answer_[i] - '0');
  }
  errorCode_ = code;
}

// Keeps what lies between the start byte and CR in answer_. The time-out covers only the wait for
// the start byte; after that each byte has kByteMs. On failure answer_ is empty and the code is
// kErrUnknown; on success the code comes from the answer, so true does not mean the printer
// accepted the command.
bool Link::receive(std::uint32_t timeoutMs, std::size_t maxLength, bool check) {
  answer_.clear();
  valueStart_ = 0;
  errorCode_ = kErrUnknown;
  if (maxLength > kAnswerSize) maxLength = kAnswerSize;
  std::uint32_t deadline = timeoutMs == 0 ? kDefaultAnswerMs : timeoutMs;
  yield(&deadline, 1);
  bool ok = false;
  for (;;) {
    // Bytes ahead of the start byte are skipped as noise.
    if (KXAUX_GetCommChar(port_) == kAnswerStart) {
      ok = true;
      break;
    }
    if (yield(&deadline, 0) == 1) break;
  }
  // An answer that never ends is cut off: the line is babbling.
  const std::size_t limit = maxLength + kAnswerSize;
  for (std::size_t seen = 0; ok;) {
    const int c = KXAUX_GetCommCharWait(port_, kByteMs);
    if (c < 0 || ++seen > limit) {
      logError("Nao veio ETX no Comando %d", number_);
      ok = false;
      break;
    }
    if (c == kCr) break;
    // Bytes past maxLength are read but not stored, so the loop still finds the CR.
    if (answer_.size() < maxLength) answer_.push_back(static_cast<std::uint8_t>(c));
  }
  if (ok && check) {
    const int c = KXAUX_GetCommCharWait(port_, kByteMs);
    const std::uint8_t expected = AnswerCheck(answer_);
    if (c < 0 || static_cast<std::uint8_t>(c) != expected) {
      logTrace("Erro de BCC (%02X) != RX (%02X)", expected, c < 0 ? 0 : c);
      dump("<RX", answer_.data(), answer_.size());
      ok = false;
    }
  }
  if (!ok) {
    answer_.clear();
    // The rest of a bad answer is read off the line, or it could be taken for the start of the
    // next one.
    drain(true);
    errorCode_ = kErrUnknown;
    return false;
  }
  dump("<RX", answer_.data(), answer_.size());
  setCodeFromAnswer();
  return true;
}

// True means only that the bytes went to the port. The lead, letter and number are noted first, so
// a failure in receive() can name the command.
bool Link::send(char letter, std::uint8_t number, std::span<const std::uint8_t> data) {
  if (!attached()) return false;
  lead_ = kFs;
  letter_ = letter;
  number_ = number;
  const Bytes request = BuildRequest(letter, number, data);
  dump(">TX", request.data(), request.size());
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // Leftover bytes go before each try, so what is read next belongs to this request.
    purge();
    if (sendBytes(request, kSendDeadlineMs)) return true;
  }
  drain(true);
  errorCode_ = kErrUnknown;
  logError("Erro no Envio do Comando %d", number);
  return false;
}

// False does not prove that the printer did nothing: an answer with a wrong check byte fails here
// although the command ran. The error code tells a printer's refusal, such as 15, from
// kErrUnknown. A zero time-out skips the idle wait, and the outcome of that wait does not change
// the result.
bool Link::command(char letter, std::uint8_t number, std::span<const std::uint8_t> data,
                   std::uint32_t timeoutMs) {
  errorCode_ = kErrUnknown;
  if (!send(letter, number, data)) return false;
  if (!receive(timeoutMs, kAnswerSize, true)) return false;
  if (errorCode_ != kNoError) return false;
  if (timeoutMs != 0) {
    // The status polls must not take the command's answer's place.
    Bytes kept = std::move(answer_);
    waitIdle(timeoutMs);
    answer_ = std::move(kept);
  }
  return true;
}

// A failed send ends the call at once, while a missing, damaged or short answer is asked for again
// up to kTries times. Each of the kStatusDigits hex digits becomes one entry, so 'A' is stored as
// 10.
bool Link::status() {
  // No hex digit gives 255, so a failed call cannot leave an older status looking current.
  status_.fill(255);
  if (!attached()) return false;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    lead_ = kGs;
    letter_ = 0;
    number_ = 6;
    const std::uint8_t request[] = {kGs, 6};
    dump(">TX", request, sizeof request);
    if (!sendBytes(request, kShortSendMs)) {
      errorCode_ = kErrUnknown;
      return false;
    }
    if (!receive(kShortAnswerMs, kStatusDigits, true)) continue;
    bool digits = answer_.size() == kStatusDigits;
    for (std::size_t i = 0; digits && i < kStatusDigits; ++i) digits = hexValue(answer_[i]) >= 0;
    if (digits) {
      for (std::size_t i = 0; i < kStatusDigits; ++i) {
        status_[i] = static_cast<std::uint8_t>(hexValue(answer_[i]));
      }
      return true;
    }
    logError("Erro em le_status() Tamanho = %d", static_cast<int>(answer_.size()));
  }
  status_.fill(255);
  return false;
}

// The answer is a single character without a check byte, hence the false passed to receive().
// False stands for any other character and for a failed exchange alike.
bool Link::query9() {
  if (!attached()) return false;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    lead_ = kGs;
    letter_ = 0;
    number_ = 9;
    const std::uint8_t request[] = {kGs, 9};
    if (!sendBytes(request, kShortSendMs)) {
      errorCode_ = kErrUnknown;
      return false;
    }
    if (!receive(kShortAnswerMs, 1, false)) continue;
    return !answer_.empty() && answer_[0] == '1';
  }
  return false;
}

bool Link::waitIdle(std::uint32_t timeoutMs) {
  // Status polls overwrite these members: a status starting "00120" would leave error code 12.
  // Every exit puts the command's own values back. answer_ is not saved here, so command() keeps
  // it.
  const int saved = errorCode_;
  const std::uint8_t lead = lead_;
  const char letter = letter_;
  const int number = number_;
  auto restore = [&] {
    errorCode_ = saved;
    lead_ = lead;
    letter_ = letter;
    number_ = number;
  };
  std::uint32_t deadline = timeoutMs;
  yield(&deadline, 1);
  for (;;) {
    if (!status()) {
      restore();
      return false;
    }
    if (!statusBit(5, 1)) break;
    // The deadline is looked at only between polls, so at least one status is read and the wait
    // can overrun by the length of a poll.
    if (yield(&deadline, 0) == 1) {
      restore();
      return false;
    }
  }
  restore();
  return true;
}

// True means that the request went out; the answer is read away up to its CR but not examined, so
// it cannot disturb the next exchange.
bool Link::openDrawer() {
  if (!attached()) return false;
  lead_ = kEsc;
  letter_ = 'p';
  number_ = 0;
  const std::uint8_t request[] = {kEsc, 'p', '0', '0', '0'};
  if (!sendBytes(request, kShortSendMs)) return false;
  // Its answer is short: a line that keeps sending without CR is dropped
  // like a drain, up to the drain's limit.
  const std::uint32_t end = KXAUX_GetCurrentTime() + kDrainLimitMs;
  while (static_cast<std::int32_t>(KXAUX_GetCurrentTime() - end) < 0) {
    const int c = KXAUX_GetCommCharWait(port_, kShortAnswerMs);
    if (c < 0 || c == kCr) break;
  }
  return true;
}

// Accepts an answer only if it names the command and register asked for and has at least one
// character of value. For register 56 the head is byte 200 and "056", and the value starts at
// index 4.
bool Link::readValue(std::uint8_t command, unsigned number) {
  bool ok = answer_.size() > kRegisterHead && answer_[0] == command;
  unsigned named = 0;
  for (std::size_t i = 1; ok && i < kRegisterHead; ++i) {
    ok = answer_[i] >= '0' && answer_[i] <= '9';
    named = named * 10 + (answer_[i] - '0');
  }
  if (!ok || named != number % 1000) {
    errorCode_ = kErrUnknown;
    return false;
  }
  valueStart_ = kRegisterHead;
  return true;
}

bool Link::readRegister(unsigned number) {
  char data[8];
  std::snprintf(data, sizeof data, "%03u", number % 1000);
  // A register answer carries no error code: its head names the read.
  command('R', kRegisterRead, data, kRegisterMs);
  if (answer_.empty()) {
    errorCode_ = kErrUnknown;
    return false;
  }
  // A refusal begins with a digit instead of the command byte, so its code, say 15, is left for
  // the caller.
  if (answer_[0] != kRegisterRead && errorCode_ > 0) return false;
  return readValue(kRegisterRead, number);
}

// The index follows the three register digits directly. Its length is passed to the format because
// a string_view need not end in a null, and data has room for 60 index characters. Only the
// register number is compared with the answer, not the index.
bool Link::readIndexed(unsigned number, std::string_view index) {
  char data[64];
  std::snprintf(data, sizeof data, "%03u%.*s", number % 1000, static_cast<int>(index.size()),
                index.data());
  command('R', kIndexedRead, data, kRegisterMs);
  if (answer_.empty()) {
    errorCode_ = kErrUnknown;
    return false;
  }
  if (answer_[0] != kIndexedRead && errorCode_ > 0) return false;
  return readValue(kIndexedRead, number);
}

// Trailing spaces go before the cut to size, so padding does not use up the allowed length.
std::string Link::valueText(std::size_t size) const {
  std::string text(answer_.begin() + static_cast<std::ptrdiff_t>(valueStart_), answer_.end());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() > size) text.resize(size);
  return text;
}

// Only an unbroken run of digits counts; an empty value, a sign or an inner space gives nullopt.
std::optional<long long> Link::valueNumber() const {
  const std::string text = valueText(kAnswerSize);
  if (text.empty()) return std::nullopt;
  long long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // More digits than a number holds: no value the driver can use.
    if (v > (std::numeric_limits<long long>::max() - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The last two digits are the decimals: "0001234" gives 12.34.
std::optional<double> Link::valueAmount() const {
  const auto v = valueNumber();
  if (!v) return std::nullopt;
  return static_cast<double>(*v) / 100.0;
}

// Positions count from 1 and both ends are included: 3 to 5 of "ABCDEFG" is "CDE". A start of 0 or
// past the end gives an empty string, and to is clipped to the answer. It must not be below from -
// 1, or the iterators would be reversed.
std::string Link::answerField(std::size_t from, std::size_t to) const {
  if (from == 0 || from > answer_.size()) return {};
  const std::size_t end = to < answer_.size() ? to : answer_.size();
  return std::string(answer_.begin() + static_cast<std::ptrdiff_t>(from - 1),
                     answer_.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace kx::ecffs600
