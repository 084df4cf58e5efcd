// The exchange with the FS-345: a request is ESC (GS for the status), the
// command byte and its data, with no length, no end mark and no check; an
// answer is ':', its data and CR. After every answer the printer is polled
// until it reports itself idle. Everything goes through kxaux32's serial
// calls on one port, every wait through the driver's wait step.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kx::ecffs345 {

using Bytes = std::basic_string<std::uint8_t>;

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kGs = 0x1D;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kAnswerStart = ':';
inline constexpr std::uint8_t kEndMark = 0xFF;
inline constexpr std::uint8_t kStatusCommand = 255;
inline constexpr std::size_t kAnswerSize = 2048;

// What the driver plugs in: its wait step and its log sinks.
struct LinkHooks {
  // One step of a long wait (DrvYield's contract). Unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  // An error log line (always).
  std::function<void(const char* line)> error;
  // A hex dump of bytes sent (">TX") or received ("<RX"), while dumps are on.
  std::function<void(const char* title, const std::uint8_t* bytes, std::size_t count)> dump;
};

// The error code: the printer's error number + 1, or one of these.
enum : int {
  kNoError = 0,
  kErrUnknown = -1,        // before a command, and on a send or receive failure
  kErrDateMismatch = 202,  // the computer's date is not the printer's
};

class Link {
 public:
  explicit Link(LinkHooks hooks);
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  void attach(std::int32_t port) { port_ = port; }
  void detach() { port_ = -1; }
  bool attached() const { return port_ >= 0; }
  void setDumps(bool on) { dumps_ = on; }

  // With wait: pause, then drop what the line still brings; then purge.
  void drain(bool wait);
  // Every byte out within `deadlineMs`.
  bool sendBytes(std::span<const std::uint8_t> bytes, std::uint32_t deadlineMs);
  // An answer into answer() (at most `maxLength` bytes kept); true when it
  // arrived and is not a printer error.
  bool receive(std::uint32_t timeoutMs, std::size_t maxLength = kAnswerSize, bool dump = true);
  // The request with up to three tries.
  bool send(std::uint8_t command, std::span<const std::uint8_t> data);
  // The 12 status values.
  bool status();
  // Polls the status until the printer is idle; false when it stays busy
  // past `timeoutMs` or the status cannot be read.
  bool waitIdle(std::uint32_t timeoutMs);
  // Send, answer and idle wait, each within `timeoutMs`.
  bool command(std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t timeoutMs);
  bool command(std::uint8_t code, std::string_view data, std::uint32_t timeoutMs) {
    return command(code, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
                   timeoutMs);
  }

  const Bytes& answer() const { return answer_; }
  std::string answerText() const { return {answer_.begin(), answer_.end()}; }
  int errorCode() const { return errorCode_; }
  void setErrorCode(int code) { errorCode_ = code; }
  int currentCommand() const { return currentCommand_; }
  const std::array<std::uint8_t, 12>& statusValues() const { return status_; }
  bool statusBit(std::size_t value, std::uint8_t bit) const {
    return status_[value] != 255 && (status_[value] & bit) != 0;
  }
  bool busy() const { return statusBit(3, 1) || statusBit(7, 1); }

  void logError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void dump(const char* title, const std::uint8_t* bytes, std::size_t count);
  int yield(std::uint32_t* deadline, int set);
  std::int32_t port() const { return port_; }

  // Timings of the protocol.
  static constexpr std::uint32_t kDrainPauseMs = 300;
  static constexpr std::uint32_t kQuietMs = 100;
  static constexpr std::uint32_t kDrainLimitMs = 2000;
  static constexpr std::uint32_t kByteMs = 100;
  static constexpr std::uint32_t kSendDeadlineMs = 3000;
  static constexpr std::uint32_t kStatusSendMs = 600;
  static constexpr std::uint32_t kStatusAnswerMs = 500;

 private:
  void purge();

  LinkHooks hooks_;
  std::int32_t port_ = -1;
  bool dumps_ = false;
  Bytes answer_;
  int errorCode_ = kNoError;
  int currentCommand_ = 0;
  std::array<std::uint8_t, 12> status_{};
};

}  // namespace kx::ecffs345
