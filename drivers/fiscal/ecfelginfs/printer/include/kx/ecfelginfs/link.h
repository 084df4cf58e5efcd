// The exchange with the Mecaf ECF-300x: a request is STX, a sequence
// character, ESC '$', a two-digit command number, its parameters, ETX and the
// XOR of every byte from STX to ETX; the answer has the same shape with a
// status character after the sequence, and may come after an acknowledgement
// frame (ACK or NAK as status, no text). A try that fails is repeated with
// the same sequence, so the printer can tell a repeat from a new command.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kx::ecfelginfs {

using Bytes = std::basic_string<std::uint8_t>;

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kFirstSequence = 32;
inline constexpr std::uint8_t kLastSequence = 127;
inline constexpr std::size_t kFrameSize = 2048;
inline constexpr std::size_t kAnswerTextSize = 511;
inline constexpr std::size_t kAnswerTextOffset = 7;
// The error number of every exchange that got no valid answer.
inline constexpr int kErrNoAnswer = 255;

// The XOR of `bytes`.
std::uint8_t Check(std::span<const std::uint8_t> bytes);
// The request frame of `command` with `params` and sequence `sequence`.
Bytes RequestFrame(std::uint8_t sequence, unsigned command, std::span<const std::uint8_t> params);

struct LinkHooks {
  // One step of a long wait (DrvYield's contract). Unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  // A protocol trace line (only while traces are on).
  std::function<void(const char* line)> trace;
  // A hex dump of a frame sent (">TX") or received ("<RX").
  std::function<void(const char* title, const std::uint8_t* bytes, std::size_t count)> dump;
};

class Link {
 public:
  explicit Link(LinkHooks hooks);
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // A new opening: the first command goes with sequence 32.
  void attach(std::int32_t port);
  void detach() { port_ = -1; }
  bool attached() const { return port_ >= 0; }
  void setVerifyDsr(bool on) { verifyDsr_ = on; }
  void setTraces(bool on) { traces_ = on; }

  // The command with up to three tries; true when the printer answered '+'
  // or 'S'. Time-out 0: 40000 ms.
  bool command(unsigned number, std::span<const std::uint8_t> params, std::uint32_t timeoutMs);
  bool command(unsigned number, std::string_view params, std::uint32_t timeoutMs) {
    return command(number, {reinterpret_cast<const std::uint8_t*>(params.data()), params.size()},
                   timeoutMs);
  }

  // The last answer: its status character (0xFF: none), error number and text.
  std::uint8_t statusChar() const { return status_; }
  int errorNumber() const { return error_; }
  void setErrorNumber(int n) { error_ = n; }
  const std::string& answerText() const { return text_; }
  // The sequence of the last command sent.
  std::uint8_t sequence() const { return sequence_; }

  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int yield(std::uint32_t* deadline, int set);
  void pause(std::uint32_t ms);

  static constexpr std::uint32_t kDefaultCommandMs = 40000;
  static constexpr std::uint32_t kMinReceiveMs = 5000;
  static constexpr std::uint32_t kByteWaitMs = 500;
  static constexpr std::uint32_t kQueueWaitMs = 100;
  static constexpr std::uint32_t kRetryPauseMs = 2000;

 private:
  enum class Received { kNone, kFull, kAck, kNak };
  void purge();
  bool terminalReady();
  bool sendFrame(const Bytes& frame, std::uint32_t timeoutMs);
  // One answer frame within `timeoutMs`, however long a frame keeps coming.
  Received receive(std::uint32_t timeoutMs);
  void dump(const char* title, const std::uint8_t* bytes, std::size_t count);

  LinkHooks hooks_;
  std::int32_t port_ = -1;
  bool verifyDsr_ = true;
  bool traces_ = false;
  std::uint8_t sequence_ = kFirstSequence - 1;
  std::uint8_t status_ = 0xFF;
  int error_ = 0;
  std::string text_;
};

}  // namespace kx::ecfelginfs
