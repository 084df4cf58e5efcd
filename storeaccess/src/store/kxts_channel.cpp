#include "kx/storeaccess/kxts_channel.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kx/platform/clock.h"
#include "kx/storeaccess/trace.h"

namespace {
constexpr const char* kDisconnected = "Ponto remoto desconectado";
// Room for the header and the fixed fields of a request in one block.
constexpr std::int32_t kMaxFixed = 64;
}  // namespace

CKXTS_IO::~CKXTS_IO() {
  if (socket_ != nullptr) socket_->Close();
}

void CKXTS_IO::SetError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(errorText_, sizeof errorText_, format, args);
  va_end(args);
}

int CKXTS_IO::Connect(const char* host, int port) {
  if (socket_->Connect(host, port, nullptr) == 0) {
    SetError("Erro %d na conexao com o host: %s", socket_->GetLastError(),
             host != nullptr ? host : "");
    return 0;
  }
  return 1;
}

void CKXTS_IO::Disconnect() { socket_->Close(); }

int CKXTS_IO::IsConnected() { return socket_->IsConnected(); }

int CKXTS_IO::GetErrorText(char* buffer, std::uint32_t size) const {
  if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%s", errorText_);
  return errorText_[0] != '\0';
}

std::int32_t CKXTS_IO::RecvExact(void* buffer, std::int32_t n, std::uint32_t timeoutMs) {
  if (n <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::uint32_t timeout = Timeout(timeoutMs);
  // One bound for the whole block: a peer that drips bytes cannot stretch it.
  const std::uint32_t deadline = kx::platform::realTickCount() + timeout;
  std::int32_t& got = lastReceived_;
  got = 0;
  while (got < n) {
    const std::int32_t left = kx::platform::tickDiff(deadline, kx::platform::realTickCount());
    const std::int32_t r =
        left > 0 ? socket_->RecvWait(out + got, n - got, static_cast<std::uint32_t>(left)) : 0;
    if (r < 0) return -1;
    if (r == 0) return got == 0 ? 0 : -1;
    got += r;
  }
  return n;
}

void CKXTS_IO::PrepareCab(std::uint16_t command) {
  if (command == 0) {
    request_ = answer_;
    request_.Command = static_cast<std::uint16_t>(answer_.Command | 0x8000u);
    request_.Status = 0;
    request_.DataLen = 0;
    return;
  }
  request_ = TSCAB{};
  if (scramble_) request_.Seed = FrameSeedFromTick(kx::platform::tickCount());
  nid_ = nid_ == 0xFFFF ? 1 : static_cast<std::uint16_t>(nid_ + 1);
  request_.NID = nid_;
  awaited_ = nid_;
  request_.Command = command;
  request_.CabLen = kTscabSize;
}

std::uint16_t CKXTS_IO::EncodeRequestCab(std::int32_t dataLength, std::uint8_t out[kTscabSize]) {
  request_.DataLen = dataLength;
  request_.crc = 0;
  TscabEncode(request_, out);
  out[2] = FrameCheckByte(out);
  request_.crc = out[2];
  if (request_.Seed == 0) return 0;
  return FrameScramble(out + 2, kTscabSize - 2, request_.Seed);
}

int CKXTS_IO::SendCab(std::int32_t dataLength) {
  if (!socket_->IsConnected()) {
    SetError("%s", kDisconnected);
    return 0;
  }
  StoreTraceStep step("SendCab", request_.NID, kTscabSize);
  std::uint8_t cab[kTscabSize];
  chain_ = EncodeRequestCab(dataLength, cab);
  socket_->Purge();
  socket_->SetSendTimeout(sendTimeout_);
  if (socket_->Send(cab, kTscabSize) == 0) {
    const std::int32_t error = socket_->GetLastError();
    socket_->Close();
    SetError("Erro socket %d no envio do cab", error);
    return 0;
  }
  return 1;
}

int CKXTS_IO::SendDados(void* data, std::int32_t length) {
  StoreTraceStep step("SendDados", length);
  if (!socket_->IsConnected()) {
    SetError("%s", kDisconnected);
    return 0;
  }
  if (length <= 0 || data == nullptr) return 1;
  auto* bytes = static_cast<std::uint8_t*>(data);
  if (request_.Seed != 0) FrameScramble(bytes, static_cast<std::size_t>(length), chain_);
  socket_->SetSendTimeout(sendTimeout_);
  const int sent = socket_->Send(bytes, length);
  if (request_.Seed != 0) FrameUnscramble(bytes, static_cast<std::size_t>(length), chain_);
  if (sent == 0) {
    const std::int32_t error = socket_->GetLastError();
    socket_->Close();
    SetError("Erro socket %d no envio de dados", error);
  }
  return sent;
}

int CKXTS_IO::WaitCab(std::uint32_t timeoutMs) {
  if (!socket_->IsConnected()) {
    SetError("%s", kDisconnected);
    return 0;
  }
  StoreTraceStep step("WaitCab", kTscabSize);
  answer_ = TSCAB{};
  std::uint8_t cab[kTscabSize];
  if (RecvExact(cab, kTscabSize, timeoutMs) != static_cast<std::int32_t>(kTscabSize)) {
    SetError("Falha na leitura do header");
    return 0;
  }
  const std::uint16_t seed = GetUint16(cab);
  chain_ = seed != 0 ? FrameUnscramble(cab + 2, kTscabSize - 2, seed) : 0;
  answer_ = TscabDecode(cab);
  if (answer_.CabLen != kTscabSize) {
    SetError("Cabecalho (%d) com tamanho invalido", answer_.CabLen);
    return 0;
  }
  if (answer_.crc != FrameCheckByte(cab)) {
    SetError("Falha de crc (%d)", answer_.crc);
    return 0;
  }
  if (answer_.NID != awaited_) {
    SetError("Falha sincronismo NID (%d - %d)", answer_.NID, awaited_);
    return 0;
  }
  return 1;
}

int CKXTS_IO::GetDados(void* buffer, std::int32_t n, std::uint32_t timeoutMs) {
  StoreTraceStep step("GetDados", n);
  if (!socket_->IsConnected()) {
    SetError("%s", kDisconnected);
    return 0;
  }
  if (n <= 0) return 1;
  const std::int32_t got = RecvExact(buffer, n, timeoutMs);
  if (got != n) {
    SetError("Falha no read (%d-%d)", lastReceived_, n);
    return 0;
  }
  if (answer_.Seed != 0)
    chain_ =
        FrameUnscramble(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(n), chain_);
  return 1;
}

int CKXTS_IOCALLSERV::SendRequest(const KxtsRequest& request) {
  const std::int32_t total = request.fixedLength + request.bulkLength;
  StoreTraceStep step("EnviaComando", total);
  if (!socket_->IsConnected()) {
    SetError("%s", kDisconnected);
    return 0;
  }
  if (request.fixedLength < 0 || request.fixedLength > kMaxFixed || request.bulkLength < 0) {
    SetError("Erro socket %d no envio de dados", 0);
    return 0;
  }
  PrepareCab(request.command);
  // The header leaves on its own, so a failure tells which part did not go;
  // the fixed fields and the bulk follow in one send (the socket does not
  // hold small segments back).
  std::uint8_t frame[kTscabSize + kMaxFixed];
  {
    StoreTraceStep cabStep("SendCab", request_.NID, kTscabSize);
    chain_ = EncodeRequestCab(total, frame);
    socket_->Purge();
    socket_->SetSendTimeout(sendTimeout_);
    if (socket_->Send(frame, static_cast<std::int32_t>(kTscabSize)) == 0) {
      const std::int32_t error = socket_->GetLastError();
      socket_->Close();
      SetError("Erro socket %d no envio do cab", error);
      return 0;
    }
  }
  StoreTraceStep dataStep("SendDados", total);
  if (request.fixedLength > 0)
    std::memcpy(frame + kTscabSize, request.fixed, static_cast<std::size_t>(request.fixedLength));
  auto* bulk = static_cast<std::uint8_t*>(const_cast<void*>(request.bulk));
  const std::int32_t bulkLength = bulk != nullptr ? request.bulkLength : 0;
  std::uint16_t chain = chain_;
  if (request_.Seed != 0) {
    chain = FrameScramble(frame + kTscabSize, static_cast<std::size_t>(request.fixedLength), chain);
    FrameScramble(bulk, static_cast<std::size_t>(bulkLength), chain);
  }
  const int sent =
      request.fixedLength == 0
          ? (bulkLength == 0 || socket_->Send(bulk, bulkLength))
          : socket_->SendPair(frame + kTscabSize, request.fixedLength, bulk, bulkLength);
  if (request_.Seed != 0) FrameUnscramble(bulk, static_cast<std::size_t>(bulkLength), chain);
  if (sent == 0) {
    const std::int32_t error = socket_->GetLastError();
    socket_->Close();
    SetError("Erro socket %d no envio de dados", error);
  }
  return sent;
}

int CKXTS_IOCALLSERV::EnviaComando(std::uint16_t command, const void* data, std::int32_t length) {
  KxtsRequest request;
  request.command = command;
  request.bulk = data;
  request.bulkLength = data != nullptr ? length : 0;
  return SendRequest(request);
}

std::int32_t CKXTS_IOCALLSERV::AguardaResposta(std::uint32_t timeoutMs) {
  StoreTraceStep step("AguardaResposta", 0);
  cabOk_ = WaitCab(timeoutMs) != 0;
  if (!cabOk_) {
    SetError("Timeout na recepcao do Cab");
    return -1;
  }
  if (answer_.Status != 0) {
    SetError("Erro no protocolo %d", answer_.Status);
    return -1;
  }
  return answer_.DataLen;
}

int CKXTS_IOCALLSERV::ReadAnswer(KxtsAnswer* answer, std::uint32_t timeoutMs) {
  const std::int32_t length = answer_.DataLen;
  StoreTraceStep step("LeResposta", length);
  const std::int32_t fixedRoom = answer->fixed != nullptr ? answer->fixedRoom : 0;
  const std::int32_t bulkRoom = answer->bulk != nullptr ? answer->bulkRoom : 0;
  if (length < 0 || length > fixedRoom + bulkRoom) {
    SetError("Falha no read (%d-%d)", length, fixedRoom + bulkRoom);
    return 0;
  }
  const std::int32_t inFixed = length < fixedRoom ? length : fixedRoom;
  if (inFixed > 0 && GetDados(answer->fixed, inFixed, timeoutMs) == 0) return 0;
  if (length > inFixed && GetDados(answer->bulk, length - inFixed, timeoutMs) == 0) return 0;
  answer->received = length;
  socket_->Purge();
  return 1;
}

int CKXTS_IOCALLSERV::LeResposta(void* answer, std::int32_t* length, std::uint32_t timeoutMs) {
  KxtsAnswer a;
  a.fixed = answer;
  a.fixedRoom = length != nullptr ? *length : 0;
  const int ok = ReadAnswer(&a, timeoutMs);
  if (length != nullptr) *length = ok ? a.received : 0;
  return ok;
}

void CKXTS_IOCALLSERV::Fail() {
  socket_->Close();
  pendingCount_ = 0;
}

int CKXTS_IOCALLSERV::Post(const KxtsRequest& request) {
  if (pendingCount_ >= kMaxPending) return 0;
  if (SendRequest(request) == 0) {
    pendingCount_ = 0;
    return 0;
  }
  pending_[pendingCount_++] = request_.NID;
  return 1;
}

int CKXTS_IOCALLSERV::Collect(KxtsAnswer* answer, std::uint32_t timeoutMs) {
  answer->received = 0;
  if (pendingCount_ == 0) return 0;
  awaited_ = pending_[0];
  for (int i = 1; i < pendingCount_; ++i) pending_[i - 1] = pending_[i];
  --pendingCount_;
  const std::int32_t length = AguardaResposta(timeoutMs);
  // A clean refusal (a Status and no data) leaves the connection in step;
  // anything else leaves unread or untrusted bytes behind.
  const bool clean = cabOk_ && answer_.Status != 0 && answer_.DataLen == 0;
  if (length < 0) {
    if (!clean) Fail();
    return 0;
  }
  if (ReadAnswer(answer, timeoutMs) == 0) {
    Fail();
    return 0;
  }
  return 1;
}

int CKXTS_IOCALLSERV::Exchange(const KxtsRequest& request, KxtsAnswer* answer,
                               std::uint32_t timeoutMs) {
  const StoreTraceStep step = StoreTraceStep::Command(request.command);
  answer->received = 0;
  // An exchange stands alone: answers still owed to a pipeline are lost.
  if (pendingCount_ != 0) Fail();
  if (Post(request) == 0) return 0;
  return Collect(answer, timeoutMs);
}

int CKXTS_IOCALLSERV::ExecutaComando(std::uint16_t command, const void* data, std::int32_t length,
                                     void* answer, std::int32_t* answerLength,
                                     std::uint32_t timeoutMs) {
  KxtsRequest request;
  request.command = command;
  request.bulk = data;
  request.bulkLength = data != nullptr ? length : 0;
  KxtsAnswer a;
  a.fixed = answer;
  a.fixedRoom = answer != nullptr && answerLength != nullptr ? *answerLength : 0;
  const int ok = Exchange(request, &a, timeoutMs);
  if (answerLength != nullptr) *answerLength = ok ? a.received : 0;
  return ok;
}
