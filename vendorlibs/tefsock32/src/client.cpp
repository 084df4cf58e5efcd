#include "client.h"

#include <algorithm>
#include <new>

#include "frame.h"
#include "kx/platform/calendar_days.h"
#include "kx/platform/clock.h"
#include "kx/storeaccess/kxts_frame.h"
#include "kx/tefsock32/wire.h"
#include "scramble.h"

namespace kx::tefsock32 {
namespace {

namespace plat = kx::platform;

// A whole frame leaves within this time or the connection is given up: a
// frame left half sent would be read by the server as the start of another.
constexpr std::uint32_t kSendBoundMs = 2000;
// TIMEOUT_CONEXAO 0 asks for a blocking connect; ours still ends, as the
// system's own would.
constexpr std::uint32_t kBlockingConnectMs = 30000;

std::uint32_t unixSeconds() {
  const plat::CalendarTime t = plat::systemTime();
  const std::int64_t days = plat::daysFromCivil(t.year, t.month, t.day);
  return static_cast<std::uint32_t>(days * 86400 + t.hour * 3600 + t.minute * 60 + t.second);
}

}  // namespace

Client& client() {
  static Client instance;
  return instance;
}

Client::~Client() { disconnect(); }

void Client::reloadSequence(bool locate) {
  if (locate) {
    store_.locate();
    current_ = store_.read();
    return;
  }
  // A thread's notice may come between a transaction and its reply: a file
  // that holds no number (TEMP unusable, a write that failed) must not make
  // the reply's number unknown, and a number taken while the file was read
  // wins over what was read.
  std::int32_t seen = current_;
  const std::int32_t stored = store_.read();
  if (stored >= 0) current_.compare_exchange_strong(seen, stored);
}

std::int32_t Client::connect(const char* host, const char* establishment, std::uint16_t terminal,
                             std::uint16_t scramble) {
  if (connected()) return 0;
  if (!socketsStarted_) {
    if (!plat::socketsStartup()) return -1;
    socketsStarted_ = true;
  }
  const Settings settings = readSettings();
  std::uint32_t address = 0;
  if (!plat::resolveIpv4(host, &address)) return -3;
  const std::uint32_t timeoutMs =
      settings.timeoutS != 0 ? std::uint32_t{settings.timeoutS} * 1000 : kBlockingConnectMs;
  const plat::SocketHandle s = plat::tcpConnect(address, settings.port, timeoutMs);
  if (s == plat::kInvalidSocket) {
    const std::int32_t error = plat::socketError();
    return error == plat::kSockTooManyOpen || error == plat::kSockNoBuffers ? -2 : -3;
  }
  socket_ = s;
  terminal_ = terminal;
  scramble_ = scramble != 0;
  std::uint8_t code[8];
  putText(code, 8, establishment);
  std::copy(code, code + 8, establishment_);
  return 0;
}

void Client::disconnect() {
  if (connected()) {
    plat::socketShutdown(socket_);
    plat::socketClose(socket_);
    socket_ = plat::kInvalidSocket;
  }
  // Bytes of a reply from this connection must never be taken for the
  // start of one on the next.
  transactionReply_.discard();
  otherReply_.discard();
}

std::uint8_t Client::nextSequence() {
  const std::int32_t current = current_;
  const std::uint32_t base =
      current >= 0 ? static_cast<std::uint32_t>(current) : unixSeconds() & 0xFF;
  const auto next = static_cast<std::uint8_t>(base + 1);
  store_.write(next);
  current_ = next;
  return next;
}

bool Client::establishmentValid() const {
  std::uint32_t value = 0;
  int i = 2;
  while (i < 8 && establishment_[i] == ' ') ++i;
  for (; i < 8 && establishment_[i] >= '0' && establishment_[i] <= '9'; ++i)
    value = value * 10 + static_cast<std::uint32_t>(establishment_[i] - '0');
  return value != 0;
}

std::int32_t Client::send(const Request& r, std::uint8_t sequence) {
  if (r.replaceBars)
    std::replace(r.payload, r.payload + r.payloadLength, std::uint8_t{'|'}, std::uint8_t{0});
  RequestFields fields;
  fields.terminal = terminal_;
  fields.type = r.type;
  fields.function = r.function;
  fields.sequence = sequence;
  fields.valueA = r.valueA;
  fields.valueB = r.valueB;
  fields.field8 = r.field8;
  std::vector<std::uint8_t> frame;
  try {
    // The establishment code is kept as 8 bytes without a NUL.
    char code[9] = {};
    std::copy(establishment_, establishment_ + 8, code);
    fields.establishment = code;
    frame = buildFrame(fields, r.payload, r.payloadLength, scramble_);
  } catch (const std::bad_alloc&) {
    return -2;
  }
  if (r.checkEstablishment && !establishmentValid()) {
    disconnect();
    return -7;
  }
  if (!plat::socketSend(socket_, frame.data(), frame.size(), nullptr, 0, kSendBoundMs)) {
    disconnect();
    return -3;
  }
  return 0;
}

std::int32_t Client::sendTransaction(Request request) {
  if (!connected()) return -1;
  // A longer payload would wrap the length word: refused before it costs a
  // sequence number.
  if (request.payloadLength > kMaxPayload ||
      (request.payload == nullptr && request.payloadLength != 0))
    return -2;
  return send(request, nextSequence());
}

std::int32_t Client::sendEnd(std::uint8_t type, std::uint16_t valueA, const char* field8,
                             const char* text4, const char* text2, const char* text6) {
  if (!connected()) return -1;
  std::uint8_t payload[12];
  putText(payload, 4, text4);
  putText(payload + 4, 6, text6);
  putText(payload + 10, 2, text2);
  Request request;
  request.type = type;
  request.valueA = valueA;
  request.field8 = field8;
  request.payload = payload;
  request.payloadLength = sizeof payload;
  return send(request, nextSequence());
}

std::int32_t Client::sendUndo(Request request) {
  if (!connected()) return -1;
  if (request.payloadLength > kMaxPayload ||
      (request.payload == nullptr && request.payloadLength != 0))
    return -2;
  const std::int32_t stored = store_.read();
  if (stored < 0) return 0;
  return send(request, static_cast<std::uint8_t>(stored + 1));
}

std::int32_t Client::receive(ReplyReader& reader) {
  switch (reader.poll(socket_)) {
    case ReadResult::kPending:
      return 0;
    case ReadResult::kNoMemory:
      return -2;
    case ReadResult::kFailed:
      disconnect();
      return -1;
    case ReadResult::kComplete:
      break;
  }
  reply_ = reader.frame();
  if (scramble_) unscramble(reply_.data() + kOffTerminal, reply_.size() - kOffTerminal);
  // A reply too short for its header, or whose payload length claims more
  // than came, is dropped like any other unusable reply.
  if (reply_.size() < kHeaderSize) return 0;
  if (GetUint16(reply_.data() + kOffPayloadLength) > reply_.size() - kHeaderSize) return 0;
  return 1;
}

std::int32_t Client::receiveTransaction(char* buffer, std::uint16_t size, std::int16_t* code,
                                        std::int16_t* value) {
  if (!connected()) return -1;
  const std::int32_t r = receive(transactionReply_);
  if (r != 1) return r;
  const std::uint8_t* f = reply_.data();
  const std::uint16_t length = GetUint16(f + kOffPayloadLength);
  const std::int32_t current = current_;
  if (current < 0 || f[kOffSequence] != static_cast<std::uint8_t>(current)) return 0;
  if (length > size || (buffer == nullptr && length != 0)) return 0;
  if (code != nullptr)
    *code = f[kOffFunction] == kFunctionSpecial ? kSpecialCode : std::int16_t{f[kOffType]};
  if (value != nullptr) *value = static_cast<std::int16_t>(GetUint16(f + kOffValueA));
  std::copy(f + kHeaderSize, f + kHeaderSize + length, buffer);
  return length;
}

std::int32_t Client::receiveEnd() {
  if (!connected()) return -1;
  const std::int32_t r = receive(otherReply_);
  if (r != 1) return r;
  const std::int32_t current = current_;
  return current >= 0 && reply_[kOffSequence] == static_cast<std::uint8_t>(current) ? 1 : 0;
}

std::int32_t Client::receiveUndo() {
  if (!connected()) return -1;
  const std::int32_t stored = store_.read();
  if (stored < 0) return 0;
  const std::int32_t r = receive(otherReply_);
  if (r != 1) return r;
  return reply_[kOffSequence] == static_cast<std::uint8_t>(stored + 1) ? 1 : 0;
}

}  // namespace kx::tefsock32
