// The exchange with the printer: one request frame of a named command with
// its parameter list, one reply frame with the result code and the reply's
// parameters, with the tries and waits of the protocol. Every byte goes
// through kxaux32's serial calls; every wait for the first byte of a reply
// goes through the wait step the driver supplies, so the host stays alive
// through reports that take minutes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kx/ecfelgin2/params.h"
#include "kx/ecfelgin2/reply.h"

namespace kx::ecfelgin2 {

struct ProtocolHooks {
  // One step of a long wait, as DrvYield (set != 0 arms *deadline, a span
  // in ms; set == 0 answers 1 once it passed). Unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  // A protocol trace line; called only while the trace is on.
  std::function<void(const char* line)> trace;
  // An error log line.
  std::function<void(const char* line)> error;
};

// The driver's own error codes beside the printer's positive ones.
enum : std::int32_t {
  kErrCommunication = -1,
  kErrTotals = -2,
  kErrFiscalFile = -3,
};

inline constexpr std::size_t kReplyMax = 4096;
inline constexpr std::uint32_t kByteGapMs = 200;
inline constexpr std::uint32_t kTryPauseMs = 500;
inline constexpr std::int32_t kDefaultTries = 3;

extern const char kCommunicationFailure[];

class Protocol {
 public:
  explicit Protocol(ProtocolHooks hooks);
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  void attach(std::int32_t port) { port_ = port; }
  void detach() { port_ = -1; }
  std::int32_t port() const { return port_; }
  void setTraceOn(bool on) { traceOn_ = on; }
  // Sends per command; 0 means 3.
  void setTries(std::int32_t tries) { tries_ = tries <= 0 ? kDefaultTries : tries; }
  std::int32_t tries() const { return tries_; }

  // The list the next command carries; callers clear it before building.
  ParamList& params() { return params_; }

  // True when the printer answered with result code 0. Otherwise the last
  // error says why: the printer's code and its Circunstancia, or -1.
  bool ExecCommand(std::string_view name, std::uint32_t timeoutMs);

  const Reply& reply() const { return reply_; }
  std::int32_t lastError() const { return lastError_; }
  const std::string& lastErrorText() const { return lastErrorText_; }
  void setLastError(std::int32_t code, std::string text);
  void clearLastError() { setLastError(0, {}); }
  // The last request frame.
  const std::string& request() const { return request_; }
  std::uint8_t sequence() const { return sequence_; }
  void setSequence(std::uint8_t sequence) { sequence_ = sequence; }

  // Reads and drops what is waiting, then purges both queues.
  void drainInput();
  void purgeBoth();

  // The request frame of `sequence`, `name` and a parameter list.
  static std::string BuildFrame(std::uint8_t sequence, std::string_view name,
                                std::string_view params);

 private:
  enum class Received { kReply, kFailed };
  bool sendFrame();
  Received receive(std::uint32_t timeoutMs);
  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

  ProtocolHooks hooks_;
  std::int32_t port_ = -1;
  bool traceOn_ = false;
  std::int32_t tries_ = kDefaultTries;
  std::uint8_t sequence_ = 0;
  ParamList params_;
  std::string request_;
  Reply reply_;
  std::int32_t lastError_ = 0;
  std::string lastErrorText_;
};

}  // namespace kx::ecfelgin2
