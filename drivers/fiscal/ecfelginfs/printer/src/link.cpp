// Requests out with their tries, answers in with their check and sequence.
#include "kx/ecfelginfs/link.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"

namespace kx::ecfelginfs {
namespace {

// Carries one command at a time over a serial port and leaves its outcome in the status, error
// number and text. command() takes the next sequence, builds the frame once, then sends and
// receives it up to three times; a port must be attached first. receive() accepts only a frame
// whose check and sequence match, and reports an acknowledgement apart from a full answer. Each
// command overwrites the outcome of the one before, so callers must copy what they want to keep.
constexpr int kTries = 3;

// The signed difference stays right when the 32-bit clock wraps: with end at 0x10 and now at
// 0xFFFFFFF0 it is -32, not yet passed. It holds for waits under 2^31 ms.
bool Passed(std::uint32_t end) {
  return static_cast<std::int32_t>(KXAUX_GetCurrentTime() - end) >= 0;
}

}  // namespace

std::uint8_t Check(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  for (const std::uint8_t b : bytes) x ^= b;
  return x;
}

Bytes RequestFrame(std::uint8_t sequence, unsigned command, std::span<const std::uint8_t> params) {
  Bytes frame;
  frame.reserve(params.size() + 8);
  frame.push_back(kStx);
  frame.push_back(sequence);
  frame.push_back(kEsc);
  frame.push_back('$');
  // Two digits are sent: 32 gives '3' and '2', and 7 gives '0' and '7'.
  frame.push_back(static_cast<std::uint8_t>('0' + command / 10 % 10));
  frame.push_back(static_cast<std::uint8_t>('0' + command % 10));
  frame.append(params.begin(), params.end());
  frame.push_back(kEtx);
  // The check is computed before it is appended, so it covers STX to ETX and not itself.
  frame.push_back(Check(frame));
  return frame;
}

Link::Link(LinkHooks hooks) : hooks_(std::move(hooks)) {}

void Link::attach(std::int32_t port) {
  port_ = port;
  // One below the first sequence, because command() steps it before building the frame.
  sequence_ = kFirstSequence - 1;
  status_ = 0xFF;
  error_ = 0;
  text_.clear();
}

int Link::yield(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
}

// The first yield call gets the length of the wait and sets the deadline; the later ones poll
// until the result is not 0. A hook that keeps returning 0 would never let this end.
void Link::pause(std::uint32_t ms) {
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

void Link::dump(const char* title, const std::uint8_t* bytes, std::size_t count) {
  if (traces_ && hooks_.dump) hooks_.dump(title, bytes, count);
}

void Link::purge() {
  KXAUX_FlushComm(port_, 0);
  KXAUX_FlushComm(port_, 1);
}

bool Link::terminalReady() {
  if (!verifyDsr_ || KXAUX_IsTerminalReady(port_) == 1) return true;
  trace("Terminal NOT READY");
  return false;
}

// The time-out covers the whole frame, not each byte. The terminal is asked before every byte, so
// losing it midway stops the frame and costs one try.
bool Link::sendFrame(const Bytes& frame, std::uint32_t timeoutMs) {
  const std::uint32_t end = KXAUX_GetCurrentTime() + timeoutMs;
  for (const std::uint8_t b : frame) {
    if (!terminalReady()) return false;
    KXAUX_WaitOutQueEmpty(port_, kQueueWaitMs);
    const bool posted = KXAUX_PostCommChar(port_, b) != 0;
    if (!posted || Passed(end)) {
      trace("Erro no Envio apos %lu Milisegundos", static_cast<unsigned long>(timeoutMs));
      return false;
    }
  }
  dump(">TX", frame.data(), frame.size());
  return true;
}

// The collection of a frame ends at the receive's own end too: a line that
// keeps sending without ETX must not hold the checkout past the command's
// time-out.
Link::Received Link::receive(std::uint32_t timeoutMs) {
  status_ = 0xFF;
  // A short time-out is raised to 5 s: a status command given 1000 ms still waits 5000 ms for its
  // answer.
  const std::uint32_t t = timeoutMs < kMinReceiveMs ? kMinReceiveMs : timeoutMs;
  const std::uint32_t end = KXAUX_GetCurrentTime() + t;
  std::uint32_t deadline = t;
  yield(&deadline, 1);
  Bytes frame;
  for (;;) {
    if (!terminalReady()) return Received::kNone;
    const int c = KXAUX_GetCommChar(port_);
    if (c == kStx) {
      frame.assign(1, kStx);
      // Starts from STX, since the printer's check counts it too.
      std::uint8_t x = kStx;
      bool ended = false;
      while (!Passed(end)) {
        // A silence of 500 ms inside a frame ends its collection; the outer loop then looks for a
        // new STX while time remains.
        const int b = KXAUX_GetCommCharWait(port_, kByteWaitMs);
        if (b < 0) break;
        if (b == kEtx) {
          ended = true;
          break;
        }
        x ^= static_cast<std::uint8_t>(b);
        // Bytes past the buffer size are dropped but still counted in the check above.
        if (frame.size() < kFrameSize) frame.push_back(static_cast<std::uint8_t>(b));
      }
      if (!ended) {
        trace("Nao Veio ETX");
        dump("<RX", frame.data(), frame.size());
      } else {
        frame.push_back(kEtx);
        x ^= kEtx;
        dump("<RX", frame.data(), frame.size());
        const int check = KXAUX_GetCommCharWait(port_, kByteWaitMs);
        // A missing check byte comes back negative and so never equals x.
        if (check != x) {
          trace("Erro de CRC na Recepcao");
          return Received::kNone;
        }
        // Four bytes are the shortest frame: STX, sequence, status and ETX, as in an
        // acknowledgement. The sequence test keeps a late answer to an earlier command from
        // passing for this one.
        if (frame.size() < 4 || frame[1] != sequence_) {
          trace("Erro de Sequencia na Recepcao");
          return Received::kNone;
        }
        status_ = frame[2];
        if (status_ == kAck) return Received::kAck;
        if (status_ == kNak) {
          trace("Recebeu NAK !");
          return Received::kNak;
        }
        // frame ends with ETX: the text runs from offset 7 to it.
        const std::size_t textEnd = frame.size() - 1;
        text_.clear();
        if (textEnd > kAnswerTextOffset) {
          text_.assign(frame.begin() + kAnswerTextOffset, frame.begin() + textEnd);
          if (text_.size() > kAnswerTextSize) text_.resize(kAnswerTextSize);
        }
        error_ = 0;
        // Two leading digits are taken as an error number for now; command() sets it back to 0
        // when the status says the command was done.
        if (text_.size() >= 2 && text_[0] >= '0' && text_[0] <= '9' && text_[1] >= '0' &&
            text_[1] <= '9') {
          error_ = (text_[0] - '0') * 10 + (text_[1] - '0');
        }
        return Received::kFull;
      }
    } else if (c >= 0) {
      trace("No Aguardo do STX veio %02X", static_cast<unsigned>(c));
    }
    if (Passed(end) || yield(&deadline, 0) == 1) break;
  }
  purge();
  trace("Nao Recebeu Resposta em %lu Milisegundos", static_cast<unsigned long>(t));
  return Received::kNone;
}

bool Link::command(unsigned number, std::span<const std::uint8_t> params, std::uint32_t timeoutMs) {
  if (!attached()) return false;
  if (timeoutMs == 0) timeoutMs = kDefaultCommandMs;
  purge();
  // Stepped once per command, outside the loop, so that every try carries the same sequence.
  sequence_ =
      sequence_ >= kLastSequence ? kFirstSequence : static_cast<std::uint8_t>(sequence_ + 1);
  const Bytes frame = RequestFrame(sequence_, number, params);
  // Set before the tries, so a command whose frame never gets out also reports 255.
  error_ = kErrNoAnswer;
  bool full = false;
  for (int attempt = 0; attempt < kTries && !full; ++attempt) {
    if (attempt > 0) {
      pause(kRetryPauseMs);
      purge();
    }
    if (!sendFrame(frame, timeoutMs)) continue;
    Received r = receive(timeoutMs);
    if (r == Received::kAck) {
      // The answer gets a full time-out of its own after the acknowledgement, so one try can wait
      // twice.
      r = receive(timeoutMs);
      if (r == Received::kAck || r == Received::kNak) {
        // A frame came after the acknowledgement, but not the answer.
        error_ = kErrNoAnswer;
        return false;
      }
    }
    full = r == Received::kFull;
  }
  if (!full) {
    error_ = kErrNoAnswer;
    return false;
  }
  // A done answer carries data where a refusal carries its number: the
  // digits of a rate or a register are no error.
  if (status_ == '+' || status_ == 'S') {
    // Without this a rates answer starting with 1800 would leave error 18 behind a command that
    // succeeded.
    error_ = 0;
    return true;
  }
  // A status from 0x80 up is itself the error number, so 0x85 gives 133; for a lower one the two
  // digits from the text stand.
  if (status_ >= 0x80) error_ = status_;
  return false;
}

}  // namespace kx::ecfelginfs
