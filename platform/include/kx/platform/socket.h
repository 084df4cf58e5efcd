// TCP stream sockets for the store-server client and its test peers.
//
// Nothing here blocks without a bound: connects, sends and receives all take a
// time-out in milliseconds. Errors are Windows Sockets numbers (the POSIX
// backend maps errno onto them) so texts like "Erro %d na conexao" read the
// same on every target. Writing to a peer that went away never raises a signal.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::platform {

using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};

enum SocketError : std::int32_t {
  kSockOk = 0,
  kSockInterrupted = 10004,      // WSAEINTR
  kSockInvalidArgument = 10022,  // WSAEINVAL
  kSockTooManyOpen = 10024,      // WSAEMFILE
  kSockWouldBlock = 10035,       // WSAEWOULDBLOCK
  kSockNotSocket = 10038,        // WSAENOTSOCK
  kSockAddressInUse = 10048,     // WSAEADDRINUSE
  kSockNetUnreachable = 10051,   // WSAENETUNREACH
  kSockConnAborted = 10053,      // WSAECONNABORTED
  kSockConnReset = 10054,        // WSAECONNRESET
  kSockNoBuffers = 10055,        // WSAENOBUFS
  kSockNotConnected = 10057,     // WSAENOTCONN
  kSockShutdown = 10058,         // WSAESHUTDOWN
  kSockTimedOut = 10060,         // WSAETIMEDOUT
  kSockConnRefused = 10061,      // WSAECONNREFUSED
  kSockHostUnreachable = 10065,  // WSAEHOSTUNREACH
  kSockHostNotFound = 11001,     // WSAHOST_NOT_FOUND
  kSockNotInitialised = 10093,   // WSANOTINITIALISED
};

// Counted start and end of the sockets layer (WSAStartup 1.1 / WSACleanup).
bool socketsStartup();
void socketsCleanup();

// The calling thread's last socket error (WSAGetLastError).
std::int32_t socketError();
void setSocketError(std::int32_t code);

// An IPv4 address in host byte order: 127.0.0.1 is 0x7F000001.
inline constexpr std::uint32_t kLoopbackIpv4 = 0x7F000001u;

// The IPv4 address of `host`: a dotted address as written, else the first
// address a name lookup gives (getaddrinfo). False (socketError() set) when the name is
// empty or cannot be resolved.
bool resolveIpv4(const char* host, std::uint32_t* ipv4);

// Connects a TCP stream within timeoutMs; the new socket has Nagle's delay
// off. kInvalidSocket and socketError() on failure (kSockTimedOut when the
// peer did not answer in time).
SocketHandle tcpConnect(std::uint32_t ipv4, std::uint16_t port, std::uint32_t timeoutMs);

// Listens on an address; port 0 takes a free ephemeral port. *boundPort gets
// the port actually bound.
SocketHandle tcpListen(std::uint32_t ipv4, std::uint16_t port, std::uint16_t* boundPort);
// Waits at most timeoutMs for a connection. kInvalidSocket when none came
// (socketError() kSockTimedOut) or the listener failed.
SocketHandle tcpAccept(SocketHandle listener, std::uint32_t timeoutMs);

// Closes; an invalid handle is ignored.
void socketClose(SocketHandle socket);
// Ends both directions without releasing the handle: a thread waiting on the
// socket wakes up and sees the end of the connection.
void socketShutdown(SocketHandle socket);

// Sends every byte of `first` and then of `second` (either may be empty) as
// one stream, within timeoutMs in all. false on an error or the time-out.
bool socketSend(SocketHandle socket, const void* first, std::size_t firstLength, const void* second,
                std::size_t secondLength, std::uint32_t timeoutMs);

// Receives up to `length` bytes, waiting at most timeoutMs for the first one.
// > 0 the bytes received; 0 nothing arrived in time (or length 0); -1 the
// peer ended the connection or it failed. With peek the bytes stay queued.
std::int32_t socketRecv(SocketHandle socket, void* buffer, std::size_t length,
                        std::uint32_t timeoutMs, bool peek);

// 1 when the socket becomes readable (writable) within timeoutMs, 0 on the
// time-out, -1 on an error.
int socketWaitRead(SocketHandle socket, std::uint32_t timeoutMs);
int socketWaitWrite(SocketHandle socket, std::uint32_t timeoutMs);

// Bytes queued for reading; 0 when the query fails.
std::uint32_t socketBytesAvailable(SocketHandle socket);

}  // namespace kx::platform
