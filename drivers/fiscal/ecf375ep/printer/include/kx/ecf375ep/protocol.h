// The exchange with a Dataregis printer: a command frame with its tries, the
// one-byte answer, the data blocks of a long answer acknowledged one by one,
// the DSR waits, and the status with its busy wait. Every wait goes through
// the wait step the driver supplies, so the host stays alive.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::ecf375ep {

inline constexpr std::uint8_t kFrameStart = 0xFE;
inline constexpr std::uint8_t kAccepted = 0x04;
inline constexpr std::uint8_t kRefused = 0x06;
inline constexpr std::uint8_t kDataFollows = 0x08;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kLastBlock = 0x1A;

// The driver's own error codes beside the printer's letters.
enum : int {
  kErrCommunication = 256,  // "Erro de Comunicação Micro-Impressora"
  kErrQuantity = 401,       // "Quantidade Maior que 999.999"
  kErrorTextBaseId = 1000,  // string id of a code's text
};

// Outcome of the last command.
enum : int { kOutcomeNone = 0, kOutcomeNak = 6, kOutcomeNoAnswer = -1 };

// Exec's flag: a pause after the command (the drawer, the cheque release).
inline constexpr unsigned kPauseAfter = 0x8000;

struct Hooks {
  // One step of a long wait (DrvYield's contract); unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  std::function<void(const char* line)> trace;  // only while the trace is on
  std::function<void(const char* line)> error;  // always
  std::function<void(const char* title, const std::uint8_t* bytes, std::size_t count)> dump;
  // Closes and reopens the port (queues of 2048); the new handle or -1.
  std::function<std::int32_t()> reopen;
};

struct Settings {
  std::uint32_t timeOut = 150;  // pause before every command, ms
  bool gavetaInvertida = false;
  bool trace = false;
};

struct Status {
  bool valid = false;
  bool busy = false;
  char state = 0;
  bool paper = true;
  int drawer = 0;
  char error = 'K';
};

class Protocol {
 public:
  static constexpr std::size_t kAnswerBuffer = 2560;
  static constexpr std::size_t kCountedLimit = 2048;

  Protocol(Hooks hooks, const Settings& settings);
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  void attach(std::int32_t port) { port_ = port; }
  void detach() { port_ = -1; }
  std::int32_t port() const { return port_; }

  bool waitDsr(std::uint32_t ms);
  // A byte within `ms`, or -1.
  int getByte(std::uint32_t ms);
  bool putByte(std::uint8_t byte);

  // One data block into `data`: its length, or -1. *last tells the last block.
  int receiveBlock(std::string* data, std::uint32_t firstByteMs, int tries, bool* last);
  // Every block of the answer to `letter`; true only when the whole answer
  // came (its last-block mark, or the block limit of 'V').
  bool receiveAnswer(char letter, std::uint32_t firstByteMs, int tries);
  bool sendCommand(char letter, std::string_view data, int tries);
  bool exec(char letter, std::string_view data = {}, unsigned flags = 0);

  bool readStatus(bool force);
  bool waitExecuted(std::uint32_t ms);
  bool waitDocument(std::uint32_t ms);
  void invalidateStatus() { status_.valid = false; }

  // The answer's blocks in order (the NUL-separated fields).
  const std::vector<std::string>& fields() const { return fields_; }
  std::string field(std::size_t i) const { return i < fields_.size() ? fields_[i] : std::string(); }
  std::size_t answerLength() const { return counted_; }

  const Status& status() const { return status_; }
  // The drawer as the driver last left it (the status read next tells).
  void setDrawer(int drawer) { status_.drawer = drawer; }
  int outcome() const { return outcome_; }
  int lastError() const { return lastError_; }
  void setLastError(int code) { lastError_ = code; }
  std::uint8_t sequence() const { return sequence_; }

  void pause(std::uint32_t ms);
  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logError(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  int yieldStep(std::uint32_t* deadline, int set);
  void waitNotReading(std::uint32_t ms);
  // A byte by `endTick` (one deadline for a run of bytes), or -1.
  int getByteBy(std::uint32_t ms, std::uint32_t endTick);
  void purge();
  void resetPort();
  void parseStatus(const std::string& text);
  void noteError(int code);

  Hooks hooks_;
  const Settings& settings_;
  std::int32_t port_ = -1;
  std::uint8_t sequence_ = 0;
  int lastBlockSequence_ = -1;
  bool reading_ = false;
  std::vector<std::string> fields_;
  std::size_t stored_ = 0;
  std::size_t counted_ = 0;
  int outcome_ = kOutcomeNone;
  Status status_;
  int lastError_ = 0;
};

}  // namespace kx::ecf375ep
