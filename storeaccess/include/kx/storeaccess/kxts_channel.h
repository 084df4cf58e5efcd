// The framed request/answer channel to the store server over one TCP
// connection: header, sequence number echoed by the answer, check byte,
// optional scramble, bounded waits.
//
// Any failed or inconsistent receive closes the connection: what is left in
// it can no longer be trusted to start a frame, and a caller that connects
// again starts clean.
#pragma once
#include <cstdint>

#include "kx/storeaccess/kxts_frame.h"
#include "kx/storeaccess/socket_tcp.h"

class CKXTS_IO {
 public:
  explicit CKXTS_IO(CSOCKET_BASE* socket) : socket_(socket) {}
  virtual ~CKXTS_IO();
  CKXTS_IO(const CKXTS_IO&) = delete;
  CKXTS_IO& operator=(const CKXTS_IO&) = delete;

  int Connect(const char* host, int port);
  void Disconnect();
  int IsConnected();
  void SetScramble(bool on) { scramble_ = on; }
  int GetErrorText(char* buffer, std::uint32_t size) const;
  const char* ErrorText() const { return errorText_; }
  std::uint16_t GetStatus() const { return answer_.Status; }
  CSOCKET_BASE* GetSocket() { return socket_; }

  // Exactly n bytes within the time-out (0: the default): n; 0 when n <= 0 or
  // nothing came in time; -1 when the connection ended, failed or fell silent
  // part-way.
  std::int32_t RecvExact(void* buffer, std::int32_t n, std::uint32_t timeoutMs);
  void PrepareCab(std::uint16_t command);
  int SendCab(std::int32_t dataLength);
  int SendDados(void* data, std::int32_t length);
  int WaitCab(std::uint32_t timeoutMs);
  int GetDados(void* buffer, std::int32_t n, std::uint32_t timeoutMs);

  // Milliseconds: the default answer wait (time-out 0) and the send bound.
  void SetTimeouts(std::uint32_t answerMs, std::uint32_t sendMs) {
    defaultTimeout_ = answerMs;
    sendTimeout_ = sendMs;
  }
  std::uint16_t Nid() const { return nid_; }
  const TSCAB& RequestHeader() const { return request_; }
  const TSCAB& AnswerHeader() const { return answer_; }

 protected:
  void SetError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::uint32_t Timeout(std::uint32_t timeoutMs) const {
    return timeoutMs != 0 ? timeoutMs : defaultTimeout_;
  }
  // Encodes the request header for `dataLength` into `out` (checked and,
  // when seeded, scrambled); returns the chain value for the data.
  std::uint16_t EncodeRequestCab(std::int32_t dataLength, std::uint8_t out[kTscabSize]);

  CSOCKET_BASE* socket_;
  std::int32_t lastReceived_ = 0;  // bytes the last RecvExact got, whole or not
  std::uint16_t nid_ = 1;
  std::uint16_t awaited_ = 0;  // the NID the next answer must carry
  std::uint16_t chain_ = 0;
  bool scramble_ = false;
  char errorText_[256] = {};
  std::uint32_t defaultTimeout_ = 30000;
  std::uint32_t sendTimeout_ = 10000;
  TSCAB request_;
  TSCAB answer_;
};

// One exchange: a request of up to two data blocks and an answer read into
// up to two areas (a fixed part, then bulk), each bounded by its room.
struct KxtsRequest {
  std::uint16_t command = 0;
  const void* fixed = nullptr;
  std::int32_t fixedLength = 0;
  const void* bulk = nullptr;
  std::int32_t bulkLength = 0;
};
struct KxtsAnswer {
  void* fixed = nullptr;
  std::int32_t fixedRoom = 0;
  void* bulk = nullptr;
  std::int32_t bulkRoom = 0;
  std::int32_t received = 0;  // answer bytes read (the header's DataLen)
};

class CKXTS_IOCALLSERV : public CKXTS_IO {
 public:
  using CKXTS_IO::CKXTS_IO;

  // The exchange as a caller of the protocol knows it: 1 or 0. *answerLength
  // is in: the room, out: the bytes read. An answer longer than the room
  // fails the exchange.
  int ExecutaComando(std::uint16_t command, const void* data, std::int32_t length, void* answer,
                     std::int32_t* answerLength, std::uint32_t timeoutMs);
  int Exchange(const KxtsRequest& request, KxtsAnswer* answer, std::uint32_t timeoutMs);

  // Pipelining: requests posted ahead (at most kMaxPending), their answers
  // collected later, oldest first, each checked against its own NID. A
  // failure closes the connection and forgets every posted request.
  static constexpr int kMaxPending = 4;
  int Post(const KxtsRequest& request);
  int Collect(KxtsAnswer* answer, std::uint32_t timeoutMs);
  int Pending() const { return pendingCount_; }

  int EnviaComando(std::uint16_t command, const void* data, std::int32_t length);
  std::int32_t AguardaResposta(std::uint32_t timeoutMs);
  int LeResposta(void* answer, std::int32_t* length, std::uint32_t timeoutMs);

 private:
  bool cabOk_ = false;
  std::uint16_t pending_[kMaxPending] = {};
  int pendingCount_ = 0;
  void Fail();
  int SendRequest(const KxtsRequest& request);
  int ReadAnswer(KxtsAnswer* answer, std::uint32_t timeoutMs);
};
