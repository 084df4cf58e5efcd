// Requests out with their tries; replies in with their runs, sum and header.
#include "kx/ecfst100/link.h"

#include <cstdarg>
#include <cstdio>

#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"

namespace kx::ecfst100 {
namespace {

constexpr std::uint32_t kAckWaitMs = 5200;
constexpr std::uint32_t kByteWaitMs = 500;
constexpr std::uint32_t kDefaultTimeoutMs = 5000;
constexpr std::uint32_t kFrameWaitMs = 1000;
constexpr std::uint32_t kRetryPauseMs = 100;
constexpr std::uint32_t kReadInfoMs = 3000;
constexpr std::uint32_t kRound193PauseMs = 1000;
constexpr std::uint32_t kMoreDataMs = 150;
constexpr std::uint32_t kLastDataMs = 30;

bool Passed(std::uint32_t end) {
  // The signed difference survives the wrap of the 32-bit clock: with `end` at 0x10 and the time
  // at 0xFFFFFFF0 it is -32, so not yet passed. It holds for spans under 2^31 ms.
  return static_cast<std::int32_t>(KXAUX_GetCurrentTime() - end) >= 0;
}

std::uint32_t Left(std::uint32_t end) {
  const auto left = static_cast<std::int32_t>(end - KXAUX_GetCurrentTime());
  // A deadline already passed gives 0, not a huge unsigned wait.
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

unsigned Digits(const Bytes& body, std::size_t at, std::size_t count) {
  unsigned v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const std::uint8_t c = body[i];
    // A character that is no digit counts as 0, so "1?" reads as 10. The caller makes sure that
    // the bytes exist.
    v = v * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  return v;
}

}  // namespace

Link::Link(LinkHooks hooks) : hooks_(std::move(hooks)) {}

int Link::yield(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
}

void Link::pause(std::uint32_t ms) {
  // With `set` 1 yield turns the span into a deadline; with 0 it takes one step and answers other
  // than 0 once the time is up.
  std::uint32_t deadline = ms;
  yield(&deadline, 1);
  while (yield(&deadline, 0) == 0) {
  }
}

void Link::trace(const char* format, ...) {
  if (!traces_ || !hooks_.trace) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.trace(line);
}

void Link::error(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (hooks_.error) hooks_.error(line);
  if (traces_ && hooks_.trace) hooks_.trace(line);
}

void Link::dump(const char* title, const std::uint8_t* bytes, std::size_t count) {
  if (traces_ && hooks_.dump) hooks_.dump(title, bytes, count);
}

void Link::purge() {
  KXAUX_FlushComm(port_, 0);
  KXAUX_FlushComm(port_, 1);
}

// A byte within `ms`, but never past the exchange's end.
int Link::byteBefore(std::uint32_t end, std::uint32_t ms) {
  const std::uint32_t left = Left(end);
  // The same negative answer as a wait that ran out, so callers need a single test.
  if (left == 0) return -1;
  return KXAUX_GetCommCharWait(port_, ms < left ? ms : left);
}

bool Link::sendFrame(const Bytes& frame) {
  dump(">TX", frame.data(), frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (KXAUX_SendCommChar(port_, frame[i]) == 0) {
      error("Falha em send_block: faltou enviar %d bytes", static_cast<int>(frame.size() - i));
      return false;
    }
  }
  return true;
}

// One wait for the whole acknowledgement: a line full of other bytes does
// not hold the try longer.
bool Link::waitAck(std::uint8_t* got) {
  // Fixed once, before the loop: a limit per byte would let noise prolong the wait.
  const std::uint32_t end = KXAUX_GetCurrentTime() + kAckWaitMs;
  for (;;) {
    const int c = byteBefore(end, kAckWaitMs);
    if (c < 0) {
      error("TimeOut em WAIT ACK");
      *got = 0;
      return false;
    }
    if (c == kAck || c == kNak) {
      *got = static_cast<std::uint8_t>(c);
      // NAK is false like a time-out, but `got` tells exec which it was: NAK, or 0 for silence.
      return c == kAck;
    }
    trace("Wait ACK %02X (%c)", static_cast<unsigned>(c), c < 0x20 ? ' ' : c);
  }
}

bool Link::readBody(std::uint32_t end, Bytes* body) {
  for (int reading = 0; reading < tries_; ++reading) {
    // The first reading always runs; another one starts only while the exchange has time left.
    if (reading > 0 && Passed(end)) return false;
    BodyDecoder decoder;
    bool first = true;
    bool ended = false;
    for (;;) {
      const int c = byteBefore(end, kByteWaitMs);
      if (c < 0) break;
      // The frame sent again after a NAK starts with its STX.
      if (first && reading > 0 && c == kStx) {
        // The decoder's sum already starts with STX, so feeding this one would count it twice.
        first = false;
        continue;
      }
      first = false;
      // After ESC an ETX is taken as a count. Being below 0x1F it marks the body malformed, and
      // reading goes on to the next ETX.
      if (c == kEtx && !decoder.escPending) {
        // The byte after ETX is the sum; if it is missing, the reading counts as failed.
        const int s = byteBefore(end, kByteWaitMs);
        ended = s >= 0 && decoder.good(static_cast<std::uint8_t>(s));
        break;
      }
      decoder.feed(static_cast<std::uint8_t>(c));
    }
    if (ended) {
      *body = std::move(decoder.body);
      return true;
    }
    // Every failed reading, the last one too, asks the printer for the
    // frame again: after the last, the wait for an STX may still take it.
    trace("Tentativa %d de rx Envio NAK em", tries_ - reading - 1);
    KXAUX_SendCommChar(port_, kNak);
    pause(kByteWaitMs);
  }
  return false;
}

// Sorts a good body into data, progress or final header. Fixed positions are used without a length
// check because good() has already required kHeaderSize bytes.
Link::Frame Link::take(const Bytes& body) {
  dump("<RX", body.data(), body.size());
  // Sent before the content is looked at, so stray and progress frames are acknowledged as well.
  KXAUX_SendCommChar(port_, kAck);
  Header h;
  h.present = true;
  h.sequence = body[0];
  h.command = Digits(body, 1, 2);
  h.status = body[3];
  h.code = static_cast<std::uint16_t>(Digits(body, 4, 4));
  for (std::size_t i = 0; i < h.state.size(); ++i) h.state[i] = body[8 + i];
  // An answer to some other request: nothing of it is stored, and exec goes on waiting.
  if (h.sequence != expected_) return Frame::kOther;
  if (h.command == 34 && h.status >= 'A' && h.status <= 'Z') {
    // Data takes the place of the state bytes, from 8 on, and replaces what an earlier frame left.
    // final_ and lastCode_ stay as they were.
    data_.assign(body.begin() + 8, body.end());
    return Frame::kEnd;
  }
  if (h.status == '!' || h.command == 0) {
    // Kept apart from final_, so a printer still at work is not mistaken for one that has
    // answered.
    progress_ = h;
    return Frame::kProgress;
  }
  final_ = h;
  lastCode_ = h.code;
  return Frame::kEnd;
}

// Polls for an STX and drops other bytes. A body that fails all its readings does not end the
// wait: a new STX may still come before `end`.
Link::Frame Link::receive(std::uint32_t end) {
  std::uint32_t deadline = Left(end);
  yield(&deadline, 1);
  for (;;) {
    const int c = KXAUX_GetCommChar(port_);
    if (c == kStx) {
      Bytes body;
      if (readBody(end, &body)) return take(body);
    }
    if (Passed(end) || yield(&deadline, 0) == 1) break;
  }
  // Whatever came in part is of no use to the next wait.
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
  return Frame::kNone;
}

// The frame is taken for its effect on data_, final_ and lastCode_, and must carry the sequence of
// the last exec. Nothing tells the caller whether one came.
void Link::acceptLate(std::uint32_t ms, std::uint32_t bodyMs) {
  if (!attached()) return;
  // The window bounds the frame's start only: a frame that began in time
  // is read whole, byte after byte, however long it is.
  std::uint32_t deadline = ms;
  yield(&deadline, 1);
  for (;;) {
    if (KXAUX_GetCommChar(port_) == kStx) {
      Bytes body;
      if (readBody(KXAUX_GetCurrentTime() + bodyMs, &body)) {
        take(body);
        return;
      }
    }
    if (yield(&deadline, 0) == 1) return;
  }
}

// True means only that a reply came, a refusal included; execOk tells them apart. On failure
// lastCode() shows how far the last try got: kCodeSending or kCodeSent.
bool Link::exec(unsigned command, std::string_view params, std::uint32_t timeoutMs) {
  if (!attached()) return false;
  if (timeoutMs == 0) timeoutMs = kDefaultTimeoutMs;
  // One sequence for all the tries: the frame goes out unchanged, and a late answer to an earlier
  // try still matches expected_.
  sequence_ = NextSequence(sequence_);
  expected_ = sequence_;
  const Bytes frame = RequestFrame(sequence_, command, params);
  // Cleared so that an exchange without an answer cannot show the previous one's header.
  final_ = {};
  progress_ = {};
  // Command 34 is repeated by readInfo instead, which would otherwise multiply the tries.
  const int tries = command == 34 || command == 0 ? 1 : tries_;
  KXAUX_FlushComm(port_, 0);
  KXAUX_FlushComm(port_, 1);
  for (int attempt = 0; attempt < tries; ++attempt) {
    lastCode_ = kCodeSending;
    std::uint8_t ack = 0;
    if (sendFrame(frame)) {
      lastCode_ = kCodeSent;
      if (waitAck(&ack)) {
        // Counted from the ACK and not moved by the loop below, however many progress frames come.
        const std::uint32_t end = KXAUX_GetCurrentTime() + timeoutMs;
        Frame f;
        while ((f = receive(end)) == Frame::kOther || f == Frame::kProgress) {
        }
        if (f == Frame::kEnd) {
          // A data frame ends the wait with final_ still empty, its status 0, so this holds and
          // the frames that follow are collected: 150 ms for one to start, then 30 ms for another.
          // A refusal has nothing to follow.
          if (command == 34 && final_.status != '-') {
            acceptLate(kMoreDataMs, timeoutMs);
            acceptLate(kLastDataMs, timeoutMs);
          }
          return true;
        }
      }
    }
    pause(kRetryPauseMs);
    KXAUX_FlushComm(port_, 1);
    KXAUX_FlushComm(port_, 0);
    KXAUX_FlushComm(port_, 0);
    KXAUX_FlushComm(port_, 1);
    // After NAK the next try simply sends the frame again. With no acknowledgement it is unknown
    // whether the command ran, and sending it again could run it twice.
    if (ack != kNak) {
      // The printer answers ENQ with its last reply: a command it ran whose
      // reply was lost ends here, without being sent again.
      KXAUX_SendCommChar(port_, kEnq);
      const std::uint32_t end = KXAUX_GetCurrentTime() + kFrameWaitMs;
      Frame f;
      while ((f = receive(end)) == Frame::kOther || f == Frame::kProgress) {
      }
      if (f == Frame::kEnd) return true;
    }
  }
  return false;
}

bool Link::execOk(unsigned command, std::string_view params, std::uint32_t timeoutMs) {
  // For command 34 data alone is not enough: a final header has to come too, for which exec waits
  // a little after the data.
  return exec(command, params, timeoutMs) && final_.present && final_.status != '-';
}

// Two loops: the inner one repeats a failed exchange at once, the outer one waits a second when
// the code is 193. With 3 tries that is at most 15 exchanges.
bool Link::readInfo(std::string_view selector) {
  for (int round = 0; round < kMaxRounds193; ++round) {
    for (int t = 0; t < tries_; ++t) {
      // exec does not clear the data, so without this a failed try's block could pass for the
      // answer.
      data_.clear();
      if (execOk(34, selector, kReadInfoMs)) return true;
    }
    // Looks at the last try only: if that one got no reply, the code is 10001 or 10002 and the
    // read fails without another round.
    if (lastCode_ != kCodeRetryRead) return false;
    error("ERRO 193");
    pause(kRound193PauseMs);
  }
  return false;
}

}  // namespace kx::ecfst100
