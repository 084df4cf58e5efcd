// A SiTef server stand-in on loopback for tests, the checkout day and the
// benchmark: listens on 127.0.0.1 at an ephemeral port, on threads of the
// calling process, checks every frame it receives (length word, fields,
// sequence number, scramble) and answers from a script, with faults on
// demand per request.
//
// It frames and scrambles with its own code, not the client's, so a fault
// shared by both cannot pass unseen.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kx/platform/socket.h"
#include "kx/testing/loopback_server.h"

namespace kx::testing {

enum class SiTefFault {
  kPieces,      // the reply in `value` pieces: the first at once, each next one on releasePiece()
  kByteByByte,  // the reply one byte at a time
  kWrongSequence,  // the reply carries the request's sequence number plus one
  kFunction15,     // the reply's function is 15
  kShortLength,    // the length word announces `value` (under 30) and that many bytes follow
  kPayloadBeyond,  // the payload length says `value` bytes more than follow
  kCloseMidReply,  // `value` bytes of the reply, then the connection closes
  kCloseAtOnce,    // the connection closes without a reply
  kStallReading,   // reads nothing more for `value` ms, then answers as usual
  kSilence,        // no reply; the connection stays open
};

struct SiTefFaultRule {
  SiTefFault fault;
  int nth = 0;    // only the nth request of the server's life (from 1); 0: any
  int times = 1;  // requests it hits; -1 every one
  std::int32_t value = 0;
};

// One request as it reached the server, in clear.
struct SiTefRequest {
  std::uint16_t terminal = 0;
  std::uint8_t type = 0;
  std::uint8_t function = 0;
  std::string establishment;  // 8 bytes
  std::string tail;           // 3 bytes at offset 14
  std::uint8_t sequence = 0;
  std::uint16_t valueA = 0, valueB = 0;
  std::string field8;              // 8 bytes
  std::string payload;             // as many bytes as the payload length says
  std::vector<std::uint8_t> wire;  // the frame as it came, scrambled or not
};

// A scripted reply; without one the server echoes the request's function,
// value A and payload with code 0.
struct SiTefReply {
  std::uint8_t code = 0;
  std::uint16_t valueA = 0;
  std::string payload;
};

class SiTefServer {
 public:
  SiTefServer();
  ~SiTefServer();
  SiTefServer(const SiTefServer&) = delete;
  SiTefServer& operator=(const SiTefServer&) = delete;

  std::uint16_t port() const { return server_.port(); }

  // Requests and replies go through the scramble (the client connected with
  // its flag on).
  void setScrambled(bool on) { scrambled_ = on; }
  void addReply(SiTefReply reply);
  // Off: requests are checked and counted but not kept (long benchmark runs).
  void setKeepLog(bool on) { keepLog_ = on; }
  void addFault(const SiTefFaultRule& rule);
  // While on, nothing listens on the port: connects are refused.
  void refuseConnections(bool refuse) { server_.refuseConnections(refuse); }
  // Sends the next piece of a reply held by kPieces; false when none waits.
  bool releasePiece();
  // Waits (real time, at most timeoutMs) until `count` requests came.
  bool waitRequests(int count, std::uint32_t timeoutMs);

  int requests() const { return requests_.load(); }
  int connections() const { return server_.connections(); }
  std::vector<SiTefRequest> requestLog() const;
  // What the checks found wrong in the frames received, one line each.
  std::vector<std::string> problems() const;

  struct Connection;

 private:
  void serve(Connection* connection);
  bool takeFault(int number, SiTefFaultRule* rule);
  void problem(std::string text);
  bool answer(Connection* c, const SiTefRequest& request, const SiTefFaultRule* fault);

  std::atomic<bool> scrambled_{false};
  std::atomic<bool> keepLog_{true};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int lastSequence_ = -1;  // of the last transaction or end-of-transaction request
  std::vector<SiTefFaultRule> faults_;
  std::deque<SiTefReply> script_;
  std::vector<SiTefRequest> log_;
  std::vector<std::string> problems_;
  std::deque<std::vector<std::uint8_t>> pieces_;
  Connection* piecesTo_ = nullptr;
  // Last: it goes first, its threads ended before anything they use.
  LoopbackServer<Connection> server_;
};

}  // namespace kx::testing
