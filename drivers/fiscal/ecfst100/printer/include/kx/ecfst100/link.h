// The exchange with the Sweda IF ST100/ST1000: a request is STX, a sequence
// character, a two-digit command, '|' and the parameters, ETX and the 8-bit
// sum of every byte from STX to ETX. The printer acknowledges it (ACK or
// NAK) and answers with frames whose bodies repeat runs of one byte as ESC
// and a count: a header (sequence, command, status character, four-digit
// code, seven state bytes) and data. '!' frames say the printer is still at
// work; command 34 sends its data in frames of status 'A' to 'Z'.
//
// Each exchange has one deadline: neither progress frames, stray frames
// nor noise on the line make it wait longer than the command's time-out.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kx::ecfst100 {

using Bytes = std::basic_string<std::uint8_t>;

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kEnq = 0x05;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::size_t kReplyMax = 2096;
inline constexpr std::size_t kParamsMax = 2086;
// A reply body holds at least the header: sequence, command, status, code
// and the state bytes 8 to 14.
inline constexpr std::size_t kHeaderSize = 15;
// The lowest count byte after ESC: 0x1F repeats the byte no more times.
inline constexpr std::uint8_t kRunBase = 0x1F;

// The driver's own last codes.
enum : std::uint16_t {
  kCodeSending = 10001,
  kCodeSent = 10002,
  kCodeSync = 10003,
  kCodeNoTitle = 10004,
  kCodeFiscalFile = 10005,
};
inline constexpr std::uint16_t kCodeRetryRead = 193;
// How many rounds of code 193 a register read waits through before it fails.
inline constexpr int kMaxRounds193 = 5;

// The sequence character after `s`: 0x20 after a wrap, never '*'.
std::uint8_t NextSequence(std::uint8_t s);
// The request frame (a parameter text longer than kParamsMax is cut).
Bytes RequestFrame(std::uint8_t sequence, unsigned command, std::string_view params);
// The 8-bit sum of `bytes`.
std::uint8_t Sum(std::basic_string_view<std::uint8_t> bytes);

// What a received body says, byte by byte: the expansion of the runs and
// the checks a good body passes.
struct BodyDecoder {
  Bytes body;
  unsigned sum = kStx;
  bool malformed = false;  // a run before any byte, or with a count below 0x1F
  bool escPending = false;
  // Feeds one byte before ETX.
  void feed(std::uint8_t b);
  // After ETX and the sum byte: true when the body can be used.
  bool good(std::uint8_t sumByte) const;
};

struct Header {
  bool present = false;
  std::uint8_t sequence = 0;
  unsigned command = 0;
  std::uint8_t status = 0;
  std::uint16_t code = 0;
  std::array<std::uint8_t, 7> state{};  // frame bytes 8 to 14
  // The frame byte `n` (8 to 14).
  std::uint8_t byte(int n) const { return state[static_cast<std::size_t>(n - 8)]; }
};

struct LinkHooks {
  // One step of a long wait (DrvYield's contract). Unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  // A protocol trace line (only while traces are on).
  std::function<void(const char* line)> trace;
  // An error log line (always).
  std::function<void(const char* line)> error;
  // A hex dump of a frame sent (">TX") or received ("<RX").
  std::function<void(const char* title, const std::uint8_t* bytes, std::size_t count)> dump;
};

class Link {
 public:
  explicit Link(LinkHooks hooks);
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  void attach(std::int32_t port) { port_ = port; }
  void detach() { port_ = -1; }
  bool attached() const { return port_ >= 0; }
  void setTraces(bool on) { traces_ = on; }
  void setTries(int tries) { tries_ = tries <= 0 ? 3 : tries; }
  int tries() const { return tries_; }

  // ExecST: true when the exchange ended with the printer's reply.
  // Time-out 0: 5000 ms.
  bool exec(unsigned command, std::string_view params, std::uint32_t timeoutMs);
  // ExecSTOk: exec and a final reply that is not a refusal.
  bool execOk(unsigned command, std::string_view params, std::uint32_t timeoutMs);
  // Command 34 with a selector, repeated while the printer asks for it
  // (code 193), at most kMaxRounds193 rounds. Its answer is data().
  bool readInfo(std::string_view selector);

  const Header& finalHeader() const { return final_; }
  const Header& progressHeader() const { return progress_; }
  void clearProgress() { progress_ = {}; }
  // The headers and code of an exchange, to put back after another one
  // whose outcome is not the one to report.
  struct Saved {
    Header final, progress;
    std::uint16_t code = 0;
  };
  Saved save() const { return {final_, progress_, lastCode_}; }
  void restore(const Saved& s) {
    final_ = s.final;
    progress_ = s.progress;
    lastCode_ = s.code;
  }
  const std::string& data() const { return data_; }
  std::uint16_t lastCode() const { return lastCode_; }
  void setLastCode(std::uint16_t code) { lastCode_ = code; }
  std::uint8_t sequence() const { return sequence_; }

  // Takes a frame whose STX comes within `ms` (the late answer some
  // commands leave on the line); once it has started, its body has
  // `bodyMs` to come whole.
  void acceptLate(std::uint32_t ms, std::uint32_t bodyMs = 5000);
  void purge();
  void pause(std::uint32_t ms);
  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  enum class Frame { kNone, kOther, kProgress, kEnd };
  bool sendFrame(const Bytes& frame);
  bool waitAck(std::uint8_t* got);
  // One frame before `end` (STX awaited first); kNone when none came.
  Frame receive(std::uint32_t end);
  bool readBody(std::uint32_t end, Bytes* body);
  Frame take(const Bytes& body);
  int yield(std::uint32_t* deadline, int set);
  int byteBefore(std::uint32_t end, std::uint32_t ms);
  void dump(const char* title, const std::uint8_t* bytes, std::size_t count);

  LinkHooks hooks_;
  std::int32_t port_ = -1;
  bool traces_ = false;
  int tries_ = 3;
  std::uint8_t sequence_ = 0;
  std::uint8_t expected_ = 0;
  Header final_;
  Header progress_;
  std::string data_;
  std::uint16_t lastCode_ = 0;
};

}  // namespace kx::ecfst100
