// TCP through Windows Sockets (the 1.1 calls). Every socket is non-blocking
// underneath; the waits are select()s with a bound, as the POSIX backend's
// are poll()s.
#include "kx/platform/socket.h"

// The lean windows.h of win.h leaves out the old winsock.h, so winsock2.h
// may follow it.
#include "kx/platform/win32/win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>

#include "kx/platform/clock.h"

namespace kx::platform {
namespace {

std::atomic<int> startupCount{0};

// Sockets made before (or without) socketsStartup still work: this copy of
// the layer holds one start of its own for the life of the process.
void ensureStarted() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }();
  (void)started;
}

void fail(std::int32_t code) { WSASetLastError(code); }
void failWithLast() { fail(WSAGetLastError()); }

SOCKET toSocket(SocketHandle s) { return static_cast<SOCKET>(s); }

sockaddr_in makeAddress(std::uint32_t ipv4, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ipv4);
  return a;
}

void noDelay(SOCKET s) {
  const BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

// Every socket of this layer: not inherited by programs this process starts
// (the helper programs), and non-blocking underneath. On failure the socket
// is closed and the error kept.
bool makeNonInheritedNonBlocking(SOCKET s) {
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    const int error = WSAGetLastError();
    closesocket(s);
    fail(error);
    return false;
  }
  return true;
}

SOCKET newStreamSocket() {
  ensureStarted();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    failWithLast();
    return INVALID_SOCKET;
  }
  if (!makeNonInheritedNonBlocking(s)) return INVALID_SOCKET;
  return s;
}

// Milliseconds left until `deadline` on the machine's own clock (sockets do
// not run on a test's virtual clock).
std::uint32_t remainingMs(std::uint32_t deadline) {
  const std::int32_t left = tickDiff(deadline, realTickCount());
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

enum class Wait { kRead, kWrite, kConnect };

// 1 ready, 0 time-out (kSockTimedOut), -1 error. A connect that fails shows
// in the exception set.
int waitFor(SOCKET s, Wait what, std::uint32_t timeoutMs) {
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  timeval limit{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  const int r =
      ::select(0, what == Wait::kRead ? &ready : nullptr, what == Wait::kRead ? nullptr : &ready,
               what == Wait::kConnect ? &failed : nullptr, &limit);
  if (r == 0) {
    fail(kSockTimedOut);
    return 0;
  }
  if (r == SOCKET_ERROR) {
    failWithLast();
    return -1;
  }
  if (what == Wait::kConnect && FD_ISSET(s, &failed)) {
    int error = 0;
    int size = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    fail(error != 0 ? error : kSockConnRefused);
    return -1;
  }
  return 1;
}

}  // namespace

bool socketsStartup() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
  ++startupCount;
  return true;
}

void socketsCleanup() {
  int n = startupCount.load();
  while (n > 0) {
    if (startupCount.compare_exchange_weak(n, n - 1)) {
      WSACleanup();
      return;
    }
  }
}

std::int32_t socketError() { return WSAGetLastError(); }
void setSocketError(std::int32_t code) { WSASetLastError(code); }

bool resolveIpv4(const char* host, std::uint32_t* ipv4) {
  ensureStarted();
  if (host == nullptr || *host == '\0') {
    fail(kSockInvalidArgument);
    return false;
  }
  const unsigned long dotted = ::inet_addr(host);
  if (dotted != INADDR_NONE) {
    *ipv4 = ntohl(dotted);
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    fail(kSockHostNotFound);
    return false;
  }
  *ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return true;
}

SocketHandle tcpConnect(std::uint32_t ipv4, std::uint16_t port, std::uint32_t timeoutMs) {
  const SOCKET s = newStreamSocket();
  if (s == INVALID_SOCKET) return kInvalidSocket;
  noDelay(s);
  const sockaddr_in a = makeAddress(ipv4, port);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      failWithLast();
      closesocket(s);
      return kInvalidSocket;
    }
    if (waitFor(s, Wait::kConnect, timeoutMs) != 1) {
      const int error = WSAGetLastError();
      closesocket(s);
      fail(error);
      return kInvalidSocket;
    }
  }
  fail(kSockOk);
  return static_cast<SocketHandle>(s);
}

SocketHandle tcpListen(std::uint32_t ipv4, std::uint16_t port, std::uint16_t* boundPort) {
  const SOCKET s = newStreamSocket();
  if (s == INVALID_SOCKET) return kInvalidSocket;
  // No other socket may take the port while this one listens.
  const BOOL one = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in a = makeAddress(ipv4, port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0) {
    const int error = WSAGetLastError();
    closesocket(s);
    fail(error);
    return kInvalidSocket;
  }
  int size = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
  if (boundPort != nullptr) *boundPort = ntohs(a.sin_port);
  return static_cast<SocketHandle>(s);
}

SocketHandle tcpAccept(SocketHandle listener, std::uint32_t timeoutMs) {
  if (waitFor(toSocket(listener), Wait::kRead, timeoutMs) != 1) return kInvalidSocket;
  const SOCKET s = ::accept(toSocket(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    failWithLast();
    return kInvalidSocket;
  }
  // The accepted socket is non-blocking like its listener: a blocking one
  // would wait past every time-out of socketRecv.
  if (!makeNonInheritedNonBlocking(s)) return kInvalidSocket;
  noDelay(s);
  return static_cast<SocketHandle>(s);
}

void socketClose(SocketHandle socket) {
  if (socket != kInvalidSocket) closesocket(toSocket(socket));
}

void socketShutdown(SocketHandle socket) {
  if (socket != kInvalidSocket) ::shutdown(toSocket(socket), SD_BOTH);
}

bool socketSend(SocketHandle socket, const void* first, std::size_t firstLength, const void* second,
                std::size_t secondLength, std::uint32_t timeoutMs) {
  if (socket == kInvalidSocket) {
    fail(kSockNotSocket);
    return false;
  }
  struct Part {
    const char* data;
    std::size_t length;
  } parts[2] = {{static_cast<const char*>(first), first != nullptr ? firstLength : 0},
                {static_cast<const char*>(second), second != nullptr ? secondLength : 0}};
  const std::uint32_t deadline = realTickCount() + timeoutMs;
  for (Part& part : parts) {
    while (part.length > 0) {
      const int chunk = part.length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(part.length);
      const int sent = ::send(toSocket(socket), part.data, chunk, 0);
      if (sent == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
          failWithLast();
          return false;
        }
        if (waitFor(toSocket(socket), Wait::kWrite, remainingMs(deadline)) != 1) return false;
        continue;
      }
      part.data += sent;
      part.length -= static_cast<std::size_t>(sent);
    }
  }
  return true;
}

std::int32_t socketRecv(SocketHandle socket, void* buffer, std::size_t length,
                        std::uint32_t timeoutMs, bool peek) {
  if (socket == kInvalidSocket) {
    fail(kSockNotSocket);
    return -1;
  }
  if (length == 0) return 0;
  if (length > 0x7FFFFFFFu) length = 0x7FFFFFFFu;
  const int flags = peek ? MSG_PEEK : 0;
  const std::uint32_t deadline = realTickCount() + timeoutMs;
  for (;;) {
    // Try first: on a busy exchange the answer is usually there already.
    const int got =
        ::recv(toSocket(socket), static_cast<char*>(buffer), static_cast<int>(length), flags);
    if (got > 0) return got;
    if (got == 0) {
      fail(kSockConnReset);
      return -1;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      failWithLast();
      return -1;
    }
    const int ready = waitFor(toSocket(socket), Wait::kRead, remainingMs(deadline));
    if (ready == 0) return 0;
    if (ready < 0) return -1;
  }
}

int socketWaitRead(SocketHandle socket, std::uint32_t timeoutMs) {
  return waitFor(toSocket(socket), Wait::kRead, timeoutMs);
}

int socketWaitWrite(SocketHandle socket, std::uint32_t timeoutMs) {
  return waitFor(toSocket(socket), Wait::kWrite, timeoutMs);
}

std::uint32_t socketBytesAvailable(SocketHandle socket) {
  u_long n = 0;
  if (socket == kInvalidSocket || ioctlsocket(toSocket(socket), FIONREAD, &n) != 0) return 0;
  return static_cast<std::uint32_t>(n);
}

}  // namespace kx::platform
