// The "ESC ." exchange with a Sweda printer: one request and its answer, the
// retries on the three known refusals, the sequence check that tells whether
// a command without a clear answer ran, and the short status. The printer's
// count of executed commands (0 to 9999, wrapping) is what keeps a command
// from running twice.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kx::ecfifs7000 {

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr char kAnswerStart = '.';
inline constexpr char kDone = '+';
inline constexpr char kRefused = '-';
inline constexpr char kEnd = '}';

inline constexpr const char* kNoAnswerText = ".Impressora Näo Responde";

struct Hooks {
  // One step of a long wait (DrvYield's contract); unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  std::function<void(const char* line)> trace;  // only while the trace is on
  std::function<void(const char* line)> error;  // always
};

// How one printer of the family differs on the wire. One exchange serves
// them all; a driver picks its row.
struct Variant {
  std::uint32_t patientTryMs;  // one try of the patient form
  bool dsrTest;                // a byte goes out only while DSR is up
  bool traceTraffic;           // ">TX"/"<RX" traces and the drain before a send
  bool resetAfterFailure;      // a failed exchange restarts the command count
  bool lostBytesToErrorLog;    // bytes before '.' go to the error log, not the trace
  // A refusal ('-' with a text) is a failed exchange and carries the
  // printer's error number from this byte on; 0: neither.
  std::size_t errorNumberAt;
  bool classRetries;  // the three known refusals are retried
  // A lost answer with a long time-out goes to the error log (else to the
  // trace).
  bool timeoutToErrorLog;
  // An exchange started while another is in progress (from the host's idle
  // callback) waits up to this long for it to end; 0: no wait.
  std::uint32_t busyWaitMs;
  // The sequence check sends a command again after an answer other than
  // '+' (else only after an answer that never came).
  bool resendAnswered;
};

// The Sweda IFS-7000/9000.
inline constexpr Variant kSwedaVariant{5000, true, true, true, false, 0, true, true, 0, true};
// The Quattro Easy APF.
inline constexpr Variant kQuattroVariant{1000, false, false, false, true,
                                         13,   false, false, 20000, false};

struct Settings {
  std::uint32_t timeOutRx = 30000;
  bool trace = false;
};

class Protocol {
 public:
  // Fields a short answer lacks read as '0' over the whole area the status
  // and register answers are read from.
  static constexpr std::size_t kAnswerArea = 1043;
  static constexpr std::size_t kAnswerLimit = 1023;
  static constexpr std::size_t kRequestLimit = 1014;
  static constexpr std::size_t kErrorTextLimit = 63;
  static constexpr int kSequenceModulo = 10000;

  Protocol(Hooks hooks, const Settings& settings, const Variant& variant = kSwedaVariant);
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  void attach(std::int32_t port);
  void detach() { port_ = -1; }
  std::int32_t port() const { return port_; }

  // One request and one answer, no retry; t = 0 means TimeOutRX.
  bool exchange(unsigned command, const char* data, std::uint32_t timeoutMs = 0);
  // exchange with the retries of the three known refusals.
  bool command(unsigned command, const char* data, std::uint32_t timeoutMs = 0);
  // command in 5000 ms tries, TimeOutRX / 5000 of them (at least one).
  bool commandPatient(unsigned command, const char* data = nullptr);
  // command with the sequence check, for every command that changes the
  // document: true when the printer ran it ('+', or its count moved on by
  // one after an answer that never came).
  bool commandChecked(unsigned command, const char* data, std::uint32_t timeoutMs = 0);
  bool shortStatus();
  void reset();

  // Reads and drops bytes while one arrives within `gapMs` of the last, for
  // at most `limitMs` in all: a babbling line must not hold the checkout.
  void drain(std::uint32_t gapMs, std::uint32_t limitMs);

  // The answer: '.' at 0, '+' or '-' at 1; positions past it read '0'.
  const char* answer() const { return area_.data(); }
  std::size_t answerLength() const { return length_; }
  char answerKind() const { return length_ > 1 ? area_[1] : 0; }
  bool done() const { return answerKind() == kDone; }
  char at(std::size_t i) const { return i < kAnswerArea ? area_[i] : '0'; }
  std::string text(std::size_t from, std::size_t count) const;
  // `count` digits from `from` with `decimals` implied decimals.
  double number(std::size_t from, std::size_t count, int decimals = 0) const;

  const std::string& request() const { return request_; }
  const std::string& lastError() const { return lastError_; }
  void setLastError(std::string text) { lastError_ = std::move(text); }
  int errorClass() const { return errorClass_; }
  // The printer's error number of the last refusal (variants that carry
  // one); -2 after a state report; 0 none.
  int errorNumber() const { return errorNumber_; }
  // The last answer was a refusal that fails the command (variants that
  // number their errors), whether or not it carried a number.
  bool refused() const { return refused_; }
  const Variant& variant() const { return variant_; }
  int sequence() const { return sequence_; }
  // Whether the count kept is the printer's: not after a command whose
  // answer never came (the printer may have run it) until an answer carries
  // the count again.
  bool sequenceKnown() const { return sequenceKnown_; }
  void setSequence(int value, bool known = true) {
    sequence_ = value;
    sequenceKnown_ = known;
  }
  bool paper() const { return paper_; }
  std::uint32_t commandCounter() const { return counter_; }
  std::uint32_t timeOutRx() const { return settings_.timeOutRx; }

  // The register cache's stamp: valid while no command went out since it
  // was read.
  bool cacheCurrent() const { return stamp_ != 0 && stamp_ == counter_; }
  void stampCache() { stamp_ = counter_; }
  void invalidateCache() { stamp_ = 0; }

  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int yieldStep(std::uint32_t* deadline, int set);

 private:
  bool send(std::uint32_t timeoutMs);
  bool receive(std::uint32_t timeoutMs);
  // One answer into the area: its start within `timeoutMs`, then the rest.
  bool readAnswer(std::uint32_t timeoutMs);
  void parse();
  // The printer's count from the four digits at `from`; false (and the
  // count kept) when they are not digits.
  bool takeCount(std::size_t from);

  Hooks hooks_;
  const Settings& settings_;
  const Variant& variant_;
  std::int32_t port_ = -1;
  std::string request_;
  std::array<char, kAnswerArea + 1> area_{};
  std::size_t length_ = 0;
  std::string lastError_;
  int errorClass_ = 0;
  int errorNumber_ = 0;
  bool refused_ = false;
  int sequence_ = 0;
  bool sequenceKnown_ = false;
  bool paper_ = true;
  std::uint32_t counter_ = 1;
  std::uint32_t stamp_ = 0;
  bool busy_ = false;
  unsigned unanswered_ = 0;  // requests sent whose answer never came
};

}  // namespace kx::ecfifs7000
