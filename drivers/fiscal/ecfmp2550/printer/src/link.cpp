// Frames out with their acknowledgement windows, answers and status in.
#include "kx/ecfmp2550/link.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kx/ecfmp2550/bcd.h"
#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"

namespace kx::ecfmp2550 {
namespace {

constexpr std::uint32_t kByteWaitMs = 100;
constexpr std::uint32_t kLineWaitMs = 1000;
constexpr std::uint32_t kLinePauseMs = 90;
constexpr std::uint32_t kLinesOn = 0x10 | 0x20;  // CTS and DSR
constexpr std::uint8_t kCmdStatus = 19;
constexpr std::uint8_t kCmdVariable = 35;
constexpr std::uint8_t kVarFlags = 17;
constexpr std::uint32_t kVariableMs = 5000;
// The longest a frame may take to go out: a second, and 12 ms a byte (900
// baud and up).
constexpr std::uint32_t kDrainBaseMs = 1000;
constexpr std::uint32_t kDrainPerByteMs = 12;
// An earlier answer still coming has ended once the line was quiet this long;
// the dropping ends at its limit even while bytes still come.
constexpr std::uint32_t kQuietMs = 100;
constexpr std::uint32_t kSettleLimitMs = 3000;

}  // namespace

Dialect Mp20Dialect() {
  Dialect d;
  d.lead = 0x1B;
  d.statusLength = 2;
  d.ackWindowMs = 2500;
  d.longAckWindowMs = 30000;
  d.waitForLines = false;
  d.readyByCount = true;
  d.readyStepMs = 500;
  d.variableStatus = false;
  return d;
}

Bytes Frame(const Bytes& data) {
  Bytes frame;
  frame.reserve(data.size() + 5);
  const std::size_t length = data.size() + 2;
  frame.push_back(kStx);
  frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(length >> 8 & 0xFF));
  std::uint32_t sum = 0;
  for (const std::uint8_t b : data) {
    frame.push_back(b);
    sum += b;
  }
  frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(sum >> 8 & 0xFF));
  return frame;
}

Link::Link(LinkHooks hooks, Dialect dialect) : hooks_(std::move(hooks)), dialect_(dialect) {}

void Link::attach(std::int32_t port) {
  port_ = port;
  purgePending_ = false;
  owed_ = false;
  trusted_ = false;
  st1_ = 0xFF;
  st2_ = 0;
  error_ = 0;
  executed_ = false;
  early_.clear();
}

int Link::yield(std::uint32_t* deadline, int set) {
  return hooks_.yield ? hooks_.yield(deadline, set) : KXAUX_Yield(deadline, set);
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

bool Link::lineReady() {
  if (purgePending_) {
    KXAUX_FlushComm(port_, 1);
    KXAUX_FlushComm(port_, 0);
    purgePending_ = false;
  }
  if (!testDsr_) return true;
  if (!dialect_.waitForLines) return KXAUX_IsTerminalReady(port_) == 1;
  std::uint32_t deadline = kLineWaitMs;
  yield(&deadline, 1);
  for (;;) {
    const std::uint32_t status = KXAUX_GetCommStatus(port_);
    if ((status & kLinesOn) == kLinesOn) return true;
    trace("SINAL %02X", static_cast<unsigned>(status));
    KXAUX_Wait(kLinePauseMs);
    if (yield(&deadline, 0) == 1) return false;
  }
}

// A frame counts as sent only once it has gone out whole: the printer cannot
// acknowledge it before, so whatever comes in meanwhile belongs to an earlier
// frame and is dropped. The purge before it never cuts a frame of ours: each
// one went out whole or was dropped as not sent.
bool Link::sendBlock(const Bytes& frame) {
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
  for (const std::uint8_t b : frame) {
    if (KXAUX_PostCommChar(port_, b) == 0) {
      trace("Falha em MandaBloco");
      KXAUX_FlushComm(port_, 0);
      return false;
    }
  }
  std::uint32_t deadline =
      kDrainBaseMs + kDrainPerByteMs * static_cast<std::uint32_t>(frame.size());
  yield(&deadline, 1);
  for (;;) {
    while (KXAUX_GetCommChar(port_) >= 0) {
    }
    if (KXAUX_WaitOutQueEmpty(port_, 0) != 0) break;
    if (yield(&deadline, 0) == 1) {
      trace("Falha em MandaBloco: quadro nao saiu inteiro");
      KXAUX_FlushComm(port_, 0);
      return false;
    }
  }
  if (traces_ && hooks_.dump) hooks_.dump(">TX", frame.data(), frame.size());
  return true;
}

void Link::settle() {
  if (!owed_) return;
  std::uint32_t limit = kSettleLimitMs;
  yield(&limit, 1);
  std::uint32_t quiet = kQuietMs;
  yield(&quiet, 1);
  for (;;) {
    if (KXAUX_GetCommChar(port_) >= 0) {
      quiet = kQuietMs;
      yield(&quiet, 1);
      if (yield(&limit, 0) == 1) return;
      continue;
    }
    if (yield(&quiet, 0) == 1 || yield(&limit, 0) == 1) return;
  }
}

bool Link::surplus() {
  if (KXAUX_GetCommCharWait(port_, kQuietMs) < 0) return false;
  trace("Resposta de outro comando no Comando ESC %d", command_);
  settle();
  return true;
}

// A frame is sent again only when nothing but NAK came back: any other byte
// after it means the printer took it, and sending it again would run the
// command twice. A frame that got no answer at all goes again only when it
// may run twice: a printer that is only slow runs every copy it got.
bool Link::sendFrame(const Bytes& data) {
  const Bytes frame = Frame(data);
  early_.clear();
  tookWithoutAck_ = false;
  firstAck_ = false;
  for (int sends = 0; sends < dialect_.sends; ++sends) {
    if (!sendBlock(frame)) {
      // Waited for as if it had gone: nothing that comes in the window can
      // be its answer, so it is dropped, and the frame goes again.
      std::uint32_t window = dialect_.ackWindowMs;
      yield(&window, 1);
      do {
        while (KXAUX_GetCommChar(port_) >= 0) {
        }
      } while (yield(&window, 0) == 0);
      if (!lineReady()) return false;
      continue;
    }
    owed_ = true;
    int windows = 0;
    bool nak = false;
    bool silent = false;
    Bytes others;
    for (;;) {
      std::uint32_t deadline = longCommand_ && dialect_.longAckWindowMs != 0
                                   ? dialect_.longAckWindowMs
                                   : dialect_.ackWindowMs;
      yield(&deadline, 1);
      bool gotByte = false;
      bool lastNak = false;
      for (;;) {
        const int c = KXAUX_GetCommChar(port_);
        if (c == kAck) {
          firstAck_ = sends == 0 && others.empty() && !nak;
          return true;
        }
        if (c >= 0) {
          gotByte = true;
          lastNak = c == kNak;
          if (lastNak) {
            trace("Recebeu NAK");
            nak = true;
          } else {
            trace("RX %02X", static_cast<unsigned>(c));
            others.push_back(static_cast<std::uint8_t>(c));
          }
          continue;
        }
        if (yield(&deadline, 0) == 1) break;
      }
      if (!gotByte) {
        purgePending_ = true;
        silent = true;
        trace("TimeOUT no aguardo do ACK");
        break;
      }
      if (lastNak) break;
      // Bytes keep coming: wait on, but not for ever.
      if (++windows > dialect_.extraWindows) break;
    }
    if (!others.empty() && !nak) {
      // The acknowledgement was lost, the answer was not: it starts here.
      early_ = std::move(others);
      tookWithoutAck_ = true;
      return true;
    }
    if (!others.empty()) return false;  // taken or not, it is not sent again
    if (silent && once_) return false;
    if (!lineReady()) return false;
  }
  return false;
}

std::size_t Link::receive(std::uint32_t timeoutMs, std::uint8_t* buffer, std::size_t count) {
  std::size_t stored = 0;
  while (stored < count && !early_.empty()) {
    buffer[stored++] = early_.front();
    early_.erase(early_.begin());
  }
  std::uint32_t deadline = std::max(timeoutMs, dialect_.minAnswerMs);
  yield(&deadline, 1);
  while (stored < count) {
    const int c = KXAUX_GetCommCharWait(port_, kByteWaitMs);
    if (c >= 0) {
      buffer[stored++] = static_cast<std::uint8_t>(c);
      continue;
    }
    if (!lineReady()) {
      trace("Terminal Not Ready");
      break;
    }
    if (yield(&deadline, 0) == 1) {
      trace("TimeOut RecebeResposta");
      break;
    }
  }
  if (stored > 0 && traces_ && hooks_.dump) hooks_.dump("<RX", buffer, stored);
  return stored;
}

void Link::fail() {
  st1_ = 0xFF;
  error_ = kNoAnswer;
  executed_ = false;
}

bool Link::execute(std::uint8_t command, std::string_view params, std::size_t answerLength,
                   std::uint8_t* answer, std::uint32_t timeoutMs) {
  error_ = kNoAnswer;
  command_ = command;
  executed_ = false;
  if (!attached()) {
    fail();
    return false;
  }
  trusted_ = false;
  if (params.size() > kMaxParameters) params = params.substr(0, kMaxParameters);
  Bytes data;
  data.reserve(params.size() + 2);
  data.push_back(dialect_.lead);
  data.push_back(command);
  data.insert(data.end(), params.begin(), params.end());
  // An answer still owed to an earlier frame is let pass first.
  settle();
  const bool owedBefore = owed_;
  // The lines are looked at only once a frame went unacknowledged: a
  // printer that answers is never held back by them.
  if (!sendFrame(data)) {
    fail();
    return false;
  }
  if (answer != nullptr && answerLength > 0) {
    // A short answer would hand the status bytes on as data.
    if (receive(timeoutMs, answer, answerLength) < answerLength) {
      trace("Resposta curta no Comando ESC %d", command);
      fail();
      return false;
    }
  }
  std::uint8_t status[8] = {};
  const std::size_t statusLength = std::min<std::size_t>(dialect_.statusLength, sizeof status);
  const std::size_t got = receive(timeoutMs, status, statusLength);
  // After data, a status cut short means the data took some of its bytes.
  if (got == 0 || (answer != nullptr && answerLength > 0 && got < statusLength)) {
    fail();
    return false;
  }
  // Where an earlier answer may still have been coming, the one taken may be
  // it: more bytes right behind it tell.
  const bool doubtful = owedBefore || !firstAck_;
  if (doubtful && surplus()) {
    fail();
    return false;
  }
  // The answers of a frame sent more than once may come yet.
  owed_ = !firstAck_;
  trusted_ = !doubtful;
  st1_ = status[0];
  st2_ = status[1];
  error_ = statusLength >= 4 ? static_cast<std::uint16_t>(status[2] | status[3] << 8) : 0;
  // This printer's variable answer is its data: the status bytes after it
  // only show that the data came whole, they are not judged.
  const bool judged = command != kCmdVariable || dialect_.variableStatus;
  if (judged && (st2_ & 0x01) != 0) {
    trace("Nao Executou em ExecutaComRetorno");
    if (hooks_.error) {
      char line[80];
      std::snprintf(line, sizeof line, "ERRO Status %02X:%02X no Comando ESC %d", st1_, st2_,
                    command);
      hooks_.error(line);
    }
    return false;
  }
  executed_ = true;
  return true;
}

bool Link::executeOnce(std::uint8_t command, std::string_view params, std::uint32_t timeoutMs) {
  once_ = true;
  const bool done = execute(command, params, 0, nullptr, timeoutMs);
  once_ = false;
  return done;
}

bool Link::waitReady(std::uint32_t timeoutMs) {
  if (dialect_.readyByCount) {
    // Any answer to the status request means the printer is free again.
    for (std::uint32_t left = timeoutMs;;) {
      execute(kCmdStatus, {}, dialect_.readyStepMs);
      if (answered()) return true;
      if (left <= dialect_.readyStepMs) return false;
      left -= dialect_.readyStepMs;
    }
  }
  std::uint32_t deadline = timeoutMs;
  yield(&deadline, 1);
  for (;;) {
    if (lineReady() && execute(kCmdStatus, {}, 500)) return true;
    if (yield(&deadline, 0) == 1) return false;
  }
}

bool Link::readVariable(std::uint8_t variable, std::size_t length, std::uint8_t* out) {
  const char param = static_cast<char>(variable);
  return execute(kCmdVariable, std::string_view(&param, 1), length, out, kVariableMs);
}

std::optional<double> Link::readBcd(std::uint8_t variable, std::size_t length, int decimals) {
  std::uint8_t bytes[99] = {};
  if (length > sizeof bytes || !readVariable(variable, length, bytes)) return std::nullopt;
  const auto value = BcdToDouble(bytes, length, decimals);
  if (!value) {
    trace("Valor BCD invalido na variavel %d", variable);
    fail();
  }
  return value;
}

bool Link::readStatus(std::uint8_t* flags) {
  std::uint8_t f = 0;
  if (!readVariable(kVarFlags, 1, &f)) return false;
  execute(kCmdStatus, {}, 1000);
  if (!answered()) return false;
  if ((f & 0x01) != 0) st1_ |= 0x02;
  if (flags != nullptr) *flags = f;
  return true;
}

}  // namespace kx::ecfmp2550
