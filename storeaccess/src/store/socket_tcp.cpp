#include "kx/storeaccess/socket_tcp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using kx::platform::kInvalidSocket;

bool ParseDottedIpv4(const char* text, std::uint32_t* address) {
  std::uint32_t value = 0;
  int parts = 0;
  const char* p = text;
  while (parts < 4) {
    if (*p < '0' || *p > '9') return false;
    std::uint32_t part = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      part = part * 10 + static_cast<std::uint32_t>(*p - '0');
      if (++digits > 3 || part > 255) return false;
      ++p;
    }
    value = value << 8 | part;
    if (++parts < 4) {
      if (*p != '.') return false;
      ++p;
    }
  }
  if (*p != '\0') return false;
  *address = value;
  return true;
}

CSOCKET_TCP::CSOCKET_TCP() { Startup(); }

CSOCKET_TCP::~CSOCKET_TCP() {
  Close();
  Cleanup();
}

void CSOCKET_TCP::Startup() {
  if (!started_) started_ = kx::platform::socketsStartup();
}

void CSOCKET_TCP::Cleanup() {
  if (started_) kx::platform::socketsCleanup();
  started_ = false;
}

void CSOCKET_TCP::SetPeer(std::uint32_t ipv4, std::uint16_t port, const char* hostText) {
  port_ = static_cast<std::uint16_t>((port >> 8) | (port << 8));
  std::snprintf(hostIp_, sizeof hostIp_, "%u.%u.%u.%u", ipv4 >> 24, (ipv4 >> 16) & 0xFF,
                (ipv4 >> 8) & 0xFF, ipv4 & 0xFF);
  std::snprintf(hostText_, sizeof hostText_, "%s", hostText != nullptr ? hostText : hostIp_);
}

int CSOCKET_TCP::Connect(const char* host, int port, const char* service) {
  Close();
  if (host == nullptr) return 0;
  char text[256];
  std::snprintf(text, sizeof text, "%s", host);
  // "a.b.c.d:port": a ':' followed by a digit ends the host.
  for (char* colon = std::strchr(text, ':'); colon != nullptr;
       colon = std::strchr(colon + 1, ':')) {
    if (colon[1] >= '0' && colon[1] <= '9') {
      *colon = '\0';
      port = std::atoi(colon + 1);
      break;
    }
  }
  if (service != nullptr) port = 0;  // service names are not looked up: no port
  if (port <= 0 || port > 0xFFFF) return 0;
  std::uint32_t address = 0;
  if (!ParseDottedIpv4(text, &address)) return 0;
  SetPeer(address, static_cast<std::uint16_t>(port), text);
  const kx::platform::SocketHandle s =
      kx::platform::tcpConnect(address, static_cast<std::uint16_t>(port), connectTimeout_);
  if (s == kInvalidSocket) {
    lastError_ = kx::platform::socketError();
    return 0;
  }
  socket_ = s;
  recvTimeout_ = sendTimeout_ = 30000;
  return 1;
}

void CSOCKET_TCP::Close() {
  if (socket_ != kInvalidSocket) kx::platform::socketClose(socket_);
  socket_ = kInvalidSocket;
  port_ = 0;
  hostIp_[0] = hostText_[0] = '\0';
}

int CSOCKET_TCP::Send(const void* data, std::int32_t length) {
  if (length == 0 && data != nullptr)
    length = static_cast<std::int32_t>(std::strlen(static_cast<const char*>(data)));
  return SendPair(data, length, nullptr, 0);
}

int CSOCKET_TCP::SendPair(const void* first, std::int32_t firstLength, const void* second,
                          std::int32_t secondLength) {
  if (socket_ == kInvalidSocket) return 0;
  if (firstLength < 0 || secondLength < 0) return 0;
  if (!kx::platform::socketSend(socket_, first, static_cast<std::size_t>(firstLength), second,
                                static_cast<std::size_t>(secondLength), sendTimeout_)) {
    lastError_ = kx::platform::socketError();
    return 0;
  }
  return 1;
}

std::int32_t CSOCKET_TCP::RecvRaw(void* buffer, std::int32_t n, bool peek) {
  if (socket_ == kInvalidSocket) return -1;
  if (n <= 0) return 0;
  const std::int32_t got =
      kx::platform::socketRecv(socket_, buffer, static_cast<std::size_t>(n), 0, peek);
  if (got < 0) {
    lastError_ = kx::platform::socketError();
    Close();
  }
  return got;
}

std::int32_t CSOCKET_TCP::RecvWait(void* buffer, std::int32_t n, std::uint32_t timeoutMs) {
  if (socket_ == kInvalidSocket) return -1;
  if (n <= 0) return 0;
  const std::int32_t got =
      kx::platform::socketRecv(socket_, buffer, static_cast<std::size_t>(n), timeoutMs, false);
  if (got < 0) {
    lastError_ = kx::platform::socketError();
    Close();
  }
  return got;
}

int CSOCKET_TCP::WaitRead(std::uint32_t timeoutMs) {
  if (socket_ == kInvalidSocket) return 0;
  return kx::platform::socketWaitRead(socket_, timeoutMs) == 1 ? 1 : 0;
}

int CSOCKET_TCP::WaitWrite(std::uint32_t timeoutMs) {
  if (socket_ == kInvalidSocket) return 0;
  return kx::platform::socketWaitWrite(socket_, timeoutMs) == 1 ? 1 : 0;
}

std::uint32_t CSOCKET_TCP::BytesAvailable() {
  return socket_ == kInvalidSocket ? 0 : kx::platform::socketBytesAvailable(socket_);
}

std::int32_t CSOCKET_TCP::GetLastError() { return lastError_; }
