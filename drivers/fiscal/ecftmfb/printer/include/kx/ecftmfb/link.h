// The exchange with an Epson FB printer over kxaux32's serial calls: the
// request frame with its tries, the acknowledgement, the reply with its
// own NAK repeats and intermediate frames, the return code and the fields.
// Every long wait goes through the driver's wait step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kx/ecftmfb/frame.h"

namespace kx::ecftmfb {

struct LinkHooks {
  // One step of a long wait (DrvYield's contract). Unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  // An error log line (always).
  std::function<void(const char* line)> error;
  // A trace line, while the trace is on.
  std::function<void(const char* line)> trace;
  // A dump of bytes sent (">TX") or received ("<RX"), while the trace is on.
  std::function<void(const char* title, const std::uint8_t* bytes, std::size_t count)> dump;
};

inline constexpr std::int32_t kCommFailure = -1;
extern const char* const kCommFailureText;

// Wait spans of the exchange (ms).
inline constexpr std::uint32_t kDefaultTimeoutMs = 3000;
inline constexpr std::uint32_t kRetryPauseMs = 500;
inline constexpr std::uint32_t kEscByteMs = 100;
inline constexpr std::uint32_t kReplyByteMs = 30;
inline constexpr std::uint32_t kCheckDigitMs = 100;
// The drain of waiting input stops here even while bytes still come.
inline constexpr std::uint32_t kDrainLimitMs = 2000;
inline constexpr int kReceptions = 3;

class Link {
 public:
  explicit Link(LinkHooks hooks);
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // A freshly opened port: the sequence starts over at 0x81.
  void attach(std::int32_t port);
  void detach();
  bool attached() const { return port_ >= 0; }
  void setTries(int tries) { tries_ = tries <= 0 ? 3 : tries; }
  void setTrace(bool on);

  // The fields of the next request; callers empty it first.
  FieldList& fields() { return fields_; }
  // Sends the fields with the command; true when a whole reply came,
  // whatever its return code. A time-out of 0 means 3000 ms.
  bool exec(std::uint16_t command, std::uint16_t extension, std::uint32_t timeoutMs);
  // exec, and true only when the return code is 0 (a nonzero code becomes
  // the last error).
  bool execChecked(std::uint16_t command, std::uint16_t extension, std::uint32_t timeoutMs);

  // The request was acknowledged during the last failed exchange: the
  // printer may have run it.
  bool acknowledged() const { return acknowledged_; }
  const Reply& reply() const { return reply_; }
  // Field n of the last reply (from 1), empty when missing.
  std::string field(std::size_t n) const;
  long number(std::size_t n) const;
  double amount(std::size_t n) const;
  std::uint16_t lastCommand() const { return lastCommand_; }
  std::uint8_t sequence() const { return sequence_; }

  std::int32_t lastError() const { return lastError_; }
  const std::string& lastErrorText() const { return lastErrorText_; }
  void setLastError(std::int32_t code, std::string text = {});

  // Drops waiting input (into the receive trace) and dumps the traces.
  void drainInput();
  // Dumps what the traces gathered.
  void flushTrace();
  void purge();

  void logError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logTrace(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  enum class Received { kFrame, kTimeout, kBadCheck };
  int yield(std::uint32_t* deadline, int set);
  bool sendFrame(const Bytes& frame);
  bool waitAck(std::uint32_t timeoutMs);
  bool receiveReply(std::uint32_t timeoutMs);
  Received receiveFrame(std::uint32_t timeoutMs, Bytes* body);
  void sendByte(std::uint8_t byte);
  int readByte(std::uint32_t waitMs);
  void traceTx(std::uint8_t byte);
  void traceRx(std::uint8_t byte);
  void fail();

  LinkHooks hooks_;
  std::int32_t port_ = -1;
  int tries_ = 3;
  bool traceOn_ = false;
  std::uint8_t sequence_ = kFirstSequence;
  FieldList fields_;
  Reply reply_;
  std::uint16_t lastCommand_ = 0;
  std::int32_t lastError_ = 0;
  std::string lastErrorText_;
  bool acknowledged_ = false;
  std::uint32_t exchangeEnd_ = 0;
  Bytes txTrace_;
  Bytes rxTrace_;
};

}  // namespace kx::ecftmfb
