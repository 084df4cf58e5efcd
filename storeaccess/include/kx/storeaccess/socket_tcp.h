// The TCP client under the store-server channel: an abstract socket (so the
// channel can be driven by a test double) and its TCP implementation.
#pragma once
#include <cstdint>

#include "kx/platform/socket.h"

class CSOCKET_BASE {
 public:
  virtual ~CSOCKET_BASE() = default;
  // host text ("a.b.c.d" or "a.b.c.d:port"), port, service name or null -> 1/0
  virtual int Connect(const char* host, int port, const char* service) = 0;
  virtual void Close() {}
  virtual int IsConnected() = 0;
  virtual void SetRecvTimeout(std::uint32_t ms) { recvTimeout_ = ms; }
  virtual void SetSendTimeout(std::uint32_t ms) { sendTimeout_ = ms; }
  // Bytes received (> 0), 0 when nothing came within the receive time-out,
  // -1 when the connection ended or failed (the socket is then closed).
  virtual std::int32_t Recv(void* buffer, std::int32_t n) = 0;
  // 1 when every byte was sent within the send time-out (length 0: the
  // text's length), 0 otherwise.
  virtual int Send(const void* data, std::int32_t length) = 0;
  virtual std::int32_t Peek(void* buffer, std::int32_t n) = 0;
  virtual int WaitRead(std::uint32_t /*timeoutMs*/) { return 1; }
  virtual int WaitWrite(std::uint32_t /*timeoutMs*/) { return 1; }
  virtual std::uint32_t BytesAvailable() = 0;
  virtual void Purge() {}
  virtual std::int32_t GetLastError() { return lastError_; }
  virtual std::uint16_t GetPort() { return port_; }
  virtual const char* GetHostName() { return hostText_; }
  virtual const char* GetHostIp() { return hostIp_; }
  virtual void SetLastError(std::int32_t code) { lastError_ = code; }

  // Two blocks as one stream (header and data of a frame leave in one go).
  virtual int SendPair(const void* first, std::int32_t firstLength, const void* second,
                       std::int32_t secondLength) {
    return Send(first, firstLength) && (secondLength == 0 || Send(second, secondLength));
  }
  // Recv that waits at most timeoutMs for the first byte.
  virtual std::int32_t RecvWait(void* buffer, std::int32_t n, std::uint32_t timeoutMs) {
    if (WaitRead(timeoutMs) != 1) return 0;
    return Recv(buffer, n);
  }

  std::uint32_t RecvTimeout() const { return recvTimeout_; }
  std::uint32_t SendTimeout() const { return sendTimeout_; }

 protected:
  std::uint32_t recvTimeout_ = 30000;
  std::uint32_t sendTimeout_ = 30000;
  std::int32_t lastError_ = 0;
  std::uint16_t port_ = 0;  // network byte order, as taken from the address
  char hostText_[126] = {};
  char hostIp_[30] = {};
};

class CSOCKET_TCP : public CSOCKET_BASE {
 public:
  CSOCKET_TCP();
  ~CSOCKET_TCP() override;

  int Connect(const char* host, int port, const char* service) override;
  void Close() override;
  int IsConnected() override { return socket_ != kx::platform::kInvalidSocket; }
  std::int32_t Recv(void* buffer, std::int32_t n) override { return RecvRaw(buffer, n, false); }
  int Send(const void* data, std::int32_t length) override;
  std::int32_t Peek(void* buffer, std::int32_t n) override { return RecvRaw(buffer, n, true); }
  int WaitRead(std::uint32_t timeoutMs) override;
  int WaitWrite(std::uint32_t timeoutMs) override;
  std::uint32_t BytesAvailable() override;
  std::int32_t GetLastError() override;
  int SendPair(const void* first, std::int32_t firstLength, const void* second,
               std::int32_t secondLength) override;
  std::int32_t RecvWait(void* buffer, std::int32_t n, std::uint32_t timeoutMs) override;

  void Startup();
  void Cleanup();
  void SetPeer(std::uint32_t ipv4, std::uint16_t port, const char* hostText);
  std::int32_t RecvRaw(void* buffer, std::int32_t n, bool peek);

  // Bound on how long a connect may take (milliseconds).
  void SetConnectTimeout(std::uint32_t ms) { connectTimeout_ = ms; }

 private:
  kx::platform::SocketHandle socket_ = kx::platform::kInvalidSocket;
  bool started_ = false;
  std::uint32_t connectTimeout_ = 10000;
};

// Parses a dotted IPv4 address ("10.0.0.5") into host byte order; names and
// other forms are refused.
bool ParseDottedIpv4(const char* text, std::uint32_t* address);
