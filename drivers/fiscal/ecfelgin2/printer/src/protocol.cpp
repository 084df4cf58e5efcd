#include "kx/ecfelgin2/protocol.h"

#include <cstdarg>
#include <cstdio>

#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"

namespace kx::ecfelgin2 {

const char kCommunicationFailure[] = "Falha de comunicação com a impressora";

namespace {

// What came before the opening brace is kept for the trace only.
constexpr std::size_t kJunkKept = kReplyMax;
// A line that keeps sending must not hold the driver: past this many bytes
// the input is purged and the reply wait goes on (or a reply body fails).
constexpr std::size_t kDrainMax = 2 * kReplyMax;
constexpr std::size_t kBodyMax = 4 * kReplyMax;

}  // namespace

Protocol::Protocol(ProtocolHooks hooks) : hooks_(std::move(hooks)) {}

void Protocol::trace(const char* format, ...) {
  if (!traceOn_ || !hooks_.trace) return;
  char line[kReplyMax + 128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hooks_.trace(line);
}

void Protocol::setLastError(std::int32_t code, std::string text) {
  lastError_ = code;
  lastErrorText_ = std::move(text);
}

void Protocol::purgeBoth() {
  KXAUX_FlushComm(port_, 0);
  KXAUX_FlushComm(port_, 1);
}

void Protocol::drainInput() {
  std::size_t dropped = 0;
  while (dropped < kDrainMax && KXAUX_GetCommChar(port_) >= 0) ++dropped;
  purgeBoth();
}

std::string Protocol::BuildFrame(std::uint8_t sequence, std::string_view name,
                                 std::string_view params) {
  std::string body = std::to_string(sequence);
  body += ';';
  body.append(name);
  body += ';';
  body.append(params);
  body += ';';
  return "{" + body + std::to_string(body.size()) + "}";
}

bool Protocol::sendFrame() {
  trace(">TX %s", request_.c_str());
  for (std::size_t i = 0; i < request_.size(); ++i) {
    // kxaux answers 1 for a byte that went out, 0 for one that did not.
    if (KXAUX_SendCommChar(port_, static_cast<unsigned char>(request_[i])) == 0) {
      trace("Falha em send_block: faltou enviar %d bytes", static_cast<int>(request_.size() - i));
      purgeBoth();
      return false;
    }
  }
  return true;
}

Protocol::Received Protocol::receive(std::uint32_t timeoutMs) {
  // One deadline for the whole try: a stale reply or a line that keeps
  // sending never stretches the wait past what the caller allowed.
  std::uint32_t deadline = timeoutMs;
  const auto yieldStep = [this](std::uint32_t* d, int set) {
    return hooks_.yield ? hooks_.yield(d, set) : KXAUX_Yield(d, set);
  };
  yieldStep(&deadline, 1);
  const std::string expected = std::to_string(sequence_);
  for (;;) {
    reply_ = Reply{};
    std::string junk;
    for (;;) {
      const std::int32_t c = KXAUX_GetCommChar(port_);
      if (c == '{') break;
      if (c >= 0 && junk.size() < kJunkKept) junk += static_cast<char>(c);
      // Junk counts against the same deadline as silence.
      if (yieldStep(&deadline, 0) == 1) {
        trace("Nao recebeu STX");
        if (!junk.empty()) trace("<TRUNCADO [%s]", junk.c_str());
        purgeBoth();
        return Received::kFailed;
      }
    }
    std::string body;
    for (std::size_t read = 0;; ++read) {
      const std::int32_t c = KXAUX_GetCommCharWait(port_, kByteGapMs);
      if (c < 0 || read > kBodyMax) {
        trace("*ER {%s", body.c_str());
        purgeBoth();
        return Received::kFailed;
      }
      if (c == '}') break;
      if (body.size() < kReplyMax) body += static_cast<char>(c);
    }
    trace("<RX {%s}", body.c_str());
    Reply parsed;
    std::int32_t counted = 0, stated = 0;
    const ReplyCheck check = ParseReply(body, &parsed, &counted, &stated);
    if (check == ReplyCheck::kNoFields) {
      trace("*ER resposta sem campos");
      purgeBoth();
      return Received::kFailed;
    }
    if (check == ReplyCheck::kBadLength) {
      trace("*ER Tamanho recebido %d != TamRX %d", static_cast<int>(counted),
            static_cast<int>(stated));
      purgeBoth();
      return Received::kFailed;
    }
    if (parsed.sequence != expected) continue;  // an older reply: wait on for ours
    reply_ = std::move(parsed);
    return Received::kReply;
  }
}

bool Protocol::ExecCommand(std::string_view name, std::uint32_t timeoutMs) {
  drainInput();
  ++sequence_;
  if (sequence_ == 0) sequence_ = 1;
  clearLastError();
  request_ = BuildFrame(sequence_, name, params_.text());
  if (params_.broken()) {
    // A pair did not fit: the command without it would be another command.
    if (hooks_.error) {
      char line[200];
      std::snprintf(line, sizeof line, "Parametros de %.*s excedem o tamanho do comando",
                    static_cast<int>(name.size()), name.data());
      hooks_.error(line);
    }
    setLastError(kErrCommunication, "Parâmetros excedem o tamanho do comando");
    return false;
  }
  for (std::int32_t t = 0; t < tries_; ++t) {
    if (sendFrame() && receive(timeoutMs) == Received::kReply) {
      if (reply_.code == 0) return true;
      const std::string* why = reply_.FindParam("Circunstancia");
      setLastError(reply_.code, why != nullptr ? reply_.GetTextParam("Circunstancia")
                                               : std::string("Indeterminado"));
      return false;
    }
    KXAUX_Wait(kTryPauseMs);
    drainInput();
  }
  purgeBoth();
  setLastError(kErrCommunication, kCommunicationFailure);
  return false;
}

}  // namespace kx::ecfelgin2
