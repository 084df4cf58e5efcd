// The exchange with a Bematech fiscal printer: a request is STX, a 16-bit
// length, the data (a lead byte, the command, its parameters) and the 16-bit
// sum of the data; the printer acknowledges it with ACK and answers with the
// command's fixed-length data and the status (ST1, ST2, a 16-bit error
// number). The frame carries no sequence number, so a frame sent again is
// run again and an answer that comes late can pass for the next command's:
// the link never sends a frame again once anything came back after it, nor
// a document command's frame at all; an exchange that may have taken an
// earlier answer says so (trusted() false), and the caller confirms from the
// printer's own counters before it counts or repeats a document command.
//
// The models differ in the lead byte, the length of the status and the
// acknowledgement windows: a Dialect holds them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::ecfmp2550 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::size_t kMaxParameters = 1021;
// The error number of an exchange that got no answer.
inline constexpr std::uint16_t kNoAnswer = 0xFFFF;
// The driver's own error numbers.
inline constexpr std::uint16_t kErrSync = 301;
inline constexpr std::uint16_t kErrDayClosed = 302;

struct Dialect {
  std::uint8_t lead = 0x1C;          // the byte before the command number
  std::size_t statusLength = 4;      // ST1, ST2 and the error number
  std::uint32_t ackWindowMs = 1500;  // one wait for the acknowledgement
  int sends = 3;                     // a frame goes at most this many times
  // Windows a stream of bytes other than ACK and NAK may keep the wait going.
  int extraWindows = 3;
  std::uint32_t minAnswerMs = 7000;  // an answer is waited for at least this long
  // The acknowledgement window of a long command (a reduction, a reading);
  // 0: the same as any other.
  std::uint32_t longAckWindowMs = 0;
  // The lines before a send: true waits for both CTS and DSR; false only
  // asks once whether the terminal is ready (CTS or DSR).
  bool waitForLines = true;
  // The ready wait: false polls the status until one is executed before the
  // deadline; true sends one status request per `readyStepMs` of the wait
  // and takes any answer as ready.
  bool readyByCount = false;
  std::uint32_t readyStepMs = 500;
  // A variable read (ESC 35) fails when its status says not executed;
  // false: the data is the answer whatever the status bytes after it say.
  bool variableStatus = true;
};

// The MP-20/40 FI II: lead byte ESC, ST1 and ST2 only, 2.5 s and 30 s
// acknowledgement windows, a terminal-ready test, the ready wait by count.
Dialect Mp20Dialect();

// The request frame of `data` (lead byte, command, parameters).
Bytes Frame(const Bytes& data);

struct LinkHooks {
  // One step of a long wait (DrvYield's contract). Unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  // A protocol trace line (only while traces are on).
  std::function<void(const char* line)> trace;
  // A hex dump of a frame sent (">TX") or an answer ("<RX").
  std::function<void(const char* title, const std::uint8_t* bytes, std::size_t count)> dump;
  // An error log line (always written).
  std::function<void(const char* line)> error;
};

class Link {
 public:
  explicit Link(LinkHooks hooks, Dialect dialect = {});
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  void attach(std::int32_t port);
  void detach() { port_ = -1; }
  bool attached() const { return port_ >= 0; }
  void setTestDsr(bool on) { testDsr_ = on; }
  void setTraces(bool on) { traces_ = on; }
  // Around a reduction Z and a reading X: the long acknowledgement window.
  void setLongCommand(bool on) { longCommand_ = on; }
  const Dialect& dialect() const { return dialect_; }

  // One command: true when it was answered and executed. `answer` gets
  // exactly `answerLength` bytes (a shorter answer fails the command).
  bool execute(std::uint8_t command, std::string_view params, std::size_t answerLength,
               std::uint8_t* answer, std::uint32_t timeoutMs);
  bool execute(std::uint8_t command, std::string_view params, std::uint32_t timeoutMs) {
    return execute(command, params, 0, nullptr, timeoutMs);
  }
  // A command that changes the printer's state: its frame goes once. One
  // that goes unacknowledged may still run, late; the caller asks the
  // printer whether it did.
  bool executeOnce(std::uint8_t command, std::string_view params, std::uint32_t timeoutMs);
  // Polls the status command until the printer executes one.
  bool waitReady(std::uint32_t timeoutMs);
  // A printer variable of `length` bytes.
  bool readVariable(std::uint8_t variable, std::size_t length, std::uint8_t* out);
  // A packed-BCD variable; nothing when it cannot be read or holds a non-BCD nibble.
  std::optional<double> readBcd(std::uint8_t variable, std::size_t length, int decimals);
  // The fiscal flags and the status; the coupon-open flag is kept in ST1 bit 1.
  bool readStatus(std::uint8_t* flags = nullptr);

  // The last exchange.
  std::uint8_t st1() const { return st1_; }
  std::uint8_t st2() const { return st2_; }
  bool answered() const { return st1_ != 0xFF; }
  std::uint16_t errorNumber() const { return error_; }
  void setErrorNumber(std::uint16_t n) { error_ = n; }
  // The last exchange as one that got no answer (ST1 0xFF, error 0xFFFF).
  void markNoAnswer() { fail(); }
  bool executed() const { return executed_; }
  std::uint8_t lastCommand() const { return command_; }
  // Bytes after a frame that made it count as taken, acknowledged or not.
  bool tookWithoutAck() const { return tookWithoutAck_; }
  // The last exchange's answer is surely its own: no earlier answer was
  // still owed when it began and its first send was acknowledged.
  bool trusted() const { return trusted_; }

  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int yield(std::uint32_t* deadline, int set);

 private:
  bool lineReady();
  bool sendBlock(const Bytes& frame);
  bool sendFrame(const Bytes& data);
  // Drops what an earlier frame's answer still brings, until the line is quiet.
  void settle();
  // Bytes right after a whole answer: the answer taken was an earlier one's.
  bool surplus();
  std::size_t receive(std::uint32_t timeoutMs, std::uint8_t* buffer, std::size_t count);
  void fail();

  LinkHooks hooks_;
  Dialect dialect_;
  std::int32_t port_ = -1;
  bool testDsr_ = true;
  bool traces_ = false;
  bool purgePending_ = false;
  bool longCommand_ = false;
  std::uint8_t command_ = 0;
  std::uint8_t st1_ = 0xFF;
  std::uint8_t st2_ = 0;
  std::uint16_t error_ = 0;
  bool executed_ = false;
  bool tookWithoutAck_ = false;
  bool once_ = false;
  // A frame went out whole and its answer was not all taken: it may come yet.
  bool owed_ = false;
  // The exchange's frame was acknowledged at its first send.
  bool firstAck_ = false;
  bool trusted_ = false;
  // Answer bytes that came in the acknowledgement window.
  Bytes early_;
};

}  // namespace kx::ecfmp2550
