#include "kx/platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "kx/platform/clock.h"

namespace kx::platform {
namespace {

thread_local std::int32_t lastSocketError = kSockOk;
std::atomic<int> startupCount{0};

std::int32_t fromErrno(int e) {
  switch (e) {
    case 0:
      return kSockOk;
    case EINTR:
      return kSockInterrupted;
    case EAGAIN:
      return kSockWouldBlock;
    case EBADF:
    case ENOTSOCK:
      return kSockNotSocket;
    case EMFILE:
    case ENFILE:
      return kSockTooManyOpen;
    case EADDRINUSE:
      return kSockAddressInUse;
    case ENETUNREACH:
      return kSockNetUnreachable;
    case ECONNABORTED:
      return kSockConnAborted;
    case ECONNRESET:
    case EPIPE:
      return kSockConnReset;
    case ENOBUFS:
    case ENOMEM:
      return kSockNoBuffers;
    case ENOTCONN:
      return kSockNotConnected;
    case ETIMEDOUT:
      return kSockTimedOut;
    case ECONNREFUSED:
      return kSockConnRefused;
    case EHOSTUNREACH:
      return kSockHostUnreachable;
    default:
      return kSockInvalidArgument;
  }
}

void failWithErrno() { lastSocketError = fromErrno(errno); }

int toFd(SocketHandle s) { return static_cast<int>(s); }

sockaddr_in makeAddress(std::uint32_t ipv4, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ipv4);
  return a;
}

// Every socket is non-blocking underneath; waits are poll()s with a bound.
int newStreamSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) failWithErrno();
  return fd;
}

// Milliseconds left until `deadline` on the machine's own clock (sockets do
// not run on a test's virtual clock).
int remainingMs(std::uint32_t deadline) {
  const std::int32_t left = tickDiff(deadline, realTickCount());
  return left > 0 ? left : 0;
}

int waitFor(int fd, short events, std::uint32_t timeoutMs) {
  pollfd p{fd, events, 0};
  const std::uint32_t deadline = realTickCount() + timeoutMs;
  for (;;) {
    const int r = ::poll(&p, 1, remainingMs(deadline));
    if (r > 0) return 1;
    if (r == 0) {
      lastSocketError = kSockTimedOut;
      return 0;
    }
    if (errno != EINTR) {
      failWithErrno();
      return -1;
    }
  }
}

}  // namespace

bool socketsStartup() {
  ++startupCount;
  return true;
}

void socketsCleanup() {
  int n = startupCount.load();
  while (n > 0 && !startupCount.compare_exchange_weak(n, n - 1)) {
  }
}

std::int32_t socketError() { return lastSocketError; }
void setSocketError(std::int32_t code) { lastSocketError = code; }

bool resolveIpv4(const char* host, std::uint32_t* ipv4) {
  if (host == nullptr || *host == '\0') {
    lastSocketError = kSockInvalidArgument;
    return false;
  }
  in_addr dotted{};
  if (::inet_pton(AF_INET, host, &dotted) == 1) {
    *ipv4 = ntohl(dotted.s_addr);
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    lastSocketError = kSockHostNotFound;
    return false;
  }
  *ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return true;
}

SocketHandle tcpConnect(std::uint32_t ipv4, std::uint16_t port, std::uint32_t timeoutMs) {
  const int fd = newStreamSocket();
  if (fd < 0) return kInvalidSocket;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const sockaddr_in a = makeAddress(ipv4, port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      failWithErrno();
      ::close(fd);
      return kInvalidSocket;
    }
    if (waitFor(fd, POLLOUT, timeoutMs) != 1) {
      ::close(fd);
      return kInvalidSocket;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) {
      lastSocketError = fromErrno(error);
      ::close(fd);
      return kInvalidSocket;
    }
  }
  lastSocketError = kSockOk;
  return static_cast<SocketHandle>(fd);
}

SocketHandle tcpListen(std::uint32_t ipv4, std::uint16_t port, std::uint16_t* boundPort) {
  const int fd = newStreamSocket();
  if (fd < 0) return kInvalidSocket;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = makeAddress(ipv4, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
    failWithErrno();
    ::close(fd);
    return kInvalidSocket;
  }
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  if (boundPort != nullptr) *boundPort = ntohs(a.sin_port);
  return static_cast<SocketHandle>(fd);
}

SocketHandle tcpAccept(SocketHandle listener, std::uint32_t timeoutMs) {
  if (waitFor(toFd(listener), POLLIN, timeoutMs) != 1) return kInvalidSocket;
  const int fd = ::accept4(toFd(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    failWithErrno();
    return kInvalidSocket;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return static_cast<SocketHandle>(fd);
}

void socketClose(SocketHandle socket) {
  if (socket != kInvalidSocket) ::close(toFd(socket));
}

void socketShutdown(SocketHandle socket) {
  if (socket != kInvalidSocket) ::shutdown(toFd(socket), SHUT_RDWR);
}

bool socketSend(SocketHandle socket, const void* first, std::size_t firstLength, const void* second,
                std::size_t secondLength, std::uint32_t timeoutMs) {
  if (socket == kInvalidSocket) {
    lastSocketError = kSockNotSocket;
    return false;
  }
  iovec parts[2] = {{const_cast<void*>(first), first != nullptr ? firstLength : 0},
                    {const_cast<void*>(second), second != nullptr ? secondLength : 0}};
  int index = parts[0].iov_len == 0 ? 1 : 0;
  const std::uint32_t deadline = realTickCount() + timeoutMs;
  while (index < 2) {
    if (parts[index].iov_len == 0) {
      ++index;
      continue;
    }
    msghdr m{};
    m.msg_iov = &parts[index];
    m.msg_iovlen = static_cast<std::size_t>(2 - index);
    const ssize_t sent = ::sendmsg(toFd(socket), &m, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) {
        failWithErrno();
        return false;
      }
      if (waitFor(toFd(socket), POLLOUT, static_cast<std::uint32_t>(remainingMs(deadline))) != 1)
        return false;
      continue;
    }
    auto left = static_cast<std::size_t>(sent);
    while (index < 2 && left >= parts[index].iov_len) {
      left -= parts[index].iov_len;
      parts[index].iov_len = 0;
      ++index;
    }
    if (index < 2) {
      parts[index].iov_base = static_cast<char*>(parts[index].iov_base) + left;
      parts[index].iov_len -= left;
    }
  }
  return true;
}

std::int32_t socketRecv(SocketHandle socket, void* buffer, std::size_t length,
                        std::uint32_t timeoutMs, bool peek) {
  if (socket == kInvalidSocket) {
    lastSocketError = kSockNotSocket;
    return -1;
  }
  if (length == 0) return 0;
  if (length > 0x7FFFFFFFu) length = 0x7FFFFFFFu;
  const int flags = peek ? MSG_PEEK : 0;
  const std::uint32_t deadline = realTickCount() + timeoutMs;
  for (;;) {
    // Try first: on a busy exchange the answer is usually there already.
    const ssize_t got = ::recv(toFd(socket), buffer, length, flags);
    if (got > 0) return static_cast<std::int32_t>(got);
    if (got == 0) {
      lastSocketError = kSockConnReset;
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      failWithErrno();
      return -1;
    }
    const int ready =
        waitFor(toFd(socket), POLLIN, static_cast<std::uint32_t>(remainingMs(deadline)));
    if (ready == 0) return 0;
    if (ready < 0) return -1;
  }
}

int socketWaitRead(SocketHandle socket, std::uint32_t timeoutMs) {
  return waitFor(toFd(socket), POLLIN, timeoutMs);
}

int socketWaitWrite(SocketHandle socket, std::uint32_t timeoutMs) {
  return waitFor(toFd(socket), POLLOUT, timeoutMs);
}

std::uint32_t socketBytesAvailable(SocketHandle socket) {
  int n = 0;
  if (socket == kInvalidSocket || ::ioctl(toFd(socket), FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<std::uint32_t>(n);
}

}  // namespace kx::platform
