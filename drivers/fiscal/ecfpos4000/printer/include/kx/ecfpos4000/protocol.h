// The exchange with the printer: one command block with its tries, rounds
// and EOT; answers with their check and NAK; the printer's queue; the status
// read after every command. Everything goes through the serial calls of
// kxaux32 on one port, and every wait for a byte goes through the wait step
// the driver supplies, so the host stays alive.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "kx/ecfpos4000/block.h"
#include "kx/ecfpos4000/records.h"

namespace kx::ecfpos4000 {

// What the driver plugs in: its wait step and its log and trace sinks.
struct ProtocolHooks {
  // One step of a long wait. set != 0: arms *deadline (a span in ms, 0 = no
  // deadline) and answers 0. set == 0: 1 once the deadline has passed,
  // otherwise lets the host run once and answers 0. Unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  // A protocol trace line (called only while the trace is on).
  std::function<void(const char* line)> trace;
  // An error log line (always).
  std::function<void(const char* line)> error;
  // A hex dump of bytes sent (">TX") or received ("<RX").
  std::function<void(const char* title, const std::uint8_t* bytes, std::size_t count)> dump;
};

struct ProtocolOptions {
  bool waitQueue = false;  // every command waits for the printer's queue
  bool checkLines = true;  // DSR or CTS must be on before an exchange
  bool trace = false;      // protocol trace and byte dumps
};

// The result of a command run through execCommand.
enum class ExecResult {
  // Refused, not delivered, or taken with a status that could not be read
  // or cleared; lastError() says why.
  kFailed = 0,
  kDone = 1,  // accepted and its status shows no error
};

// The driver's own error codes, beside the printer's (1 to 255).
enum : int {
  kErrInvalidParameters = 256,  // the printer cancelled the block, or the data cannot be sent
  kErrCommunication = 257,      // no acknowledgement or no valid answer
  kErrQueueFull = 258,          // the printer's queue did not clear
  kErrUnexpectedReply = 259,    // an acknowledgement byte outside the protocol
};

// The last answer block, data NUL-terminated.
struct Answer {
  std::uint8_t sequence = 0;
  std::uint8_t command = 0;
  std::uint8_t length = 0;
  std::array<std::uint8_t, 257> data{};

  std::span<const std::uint8_t> bytes() const { return {data.data(), length}; }
};

// How a status read went.
struct StatusRead {
  bool read = false;    // the status record arrived
  bool cleared = true;  // no event to clear, or command 7 was acknowledged
  StatusRecord record;  // as read, when read

  bool ok() const { return read && cleared; }
};

class Protocol {
 public:
  // Acknowledgement results of sendCommand besides the control bytes.
  static constexpr int kNoReply = -1;

  Protocol(ProtocolHooks hooks, const ProtocolOptions& options);
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  // The port the exchange uses (a kxaux32 handle; -1 none). Attaching and
  // detaching flush the trace.
  void attach(std::int32_t port);
  void detach();
  // Empties both queues of the port and flushes the trace.
  void purge();

  // Command and answer, with the query's own retries. false: last error
  // 256, 257 or 258.
  bool query(std::uint8_t command, std::span<const std::uint8_t> data = {},
             bool withCounter = false);
  // Polls the queue until it is empty (true) or the wait ends (0 = 1000 ms).
  bool waitQueueEmpty(std::uint32_t milliseconds);
  // Reads the status and clears an error or power event it shows.
  StatusRead readStatus();
  // The command, then its status; see ExecResult. With a wait and the wait
  // flag (or the waitQueue option) the printer's queue is let empty.
  ExecResult execCommand(std::uint8_t command, std::span<const std::uint8_t> data, bool withCounter,
                         std::uint32_t waitMs, bool waitFlag);

  const Answer& lastAnswer() const { return answer_; }
  int lastError() const { return lastError_; }
  void setLastError(int code) { lastError_ = code; }
  int lastCommand() const { return lastCommand_; }
  // Whether a block of `command` whose fate is unknown is kept to go again.
  bool keepsBlockOf(std::uint8_t command) const {
    return unanswered_ && unanswered_->command == command;
  }
  std::uint8_t sequence() const { return sequence_; }
  std::uint16_t counter() const { return counter_; }

  // Trace helpers the command layer shares.
  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void flushTrace();

  // Waits, as the printer's timing asks.
  static constexpr std::uint32_t kAckWaitMs = 1000;
  static constexpr std::uint32_t kTryPauseMs = 1000;
  static constexpr std::uint32_t kFirstAnswerByteMs = 4000;
  static constexpr std::uint32_t kAnswerSkipMs = 2000;
  static constexpr std::uint32_t kAnswerByteMs = 300;
  static constexpr std::uint32_t kNakPauseMs = 50;
  static constexpr std::uint32_t kQueueFullWaitMs = 30000;

 private:
  enum class Direction { kNone, kSent, kReceived };

  // 1 ready; 0 when the lines are down (the next exchange purges first).
  bool checkPort();
  // Every byte sent; false when one could not be.
  bool sendFrame(std::span<const std::uint8_t> bytes);

  // The next block for this command: the sequence byte and, with the
  // counter, the counter move on once. Nothing (and nothing moves) when the
  // data does not fit a block.
  std::optional<Bytes> nextBlock(std::uint8_t command, std::span<const std::uint8_t> data,
                                 bool withCounter);
  // Sends this block through two rounds of three tries with an EOT between
  // them, every try with the identical bytes. kAck, kCan, kWack, kNak or
  // kNoReply.
  int sendBlock(std::span<const std::uint8_t> block, std::uint8_t command);
  // nextBlock + sendBlock; kNoReply (and last error 256) when it cannot be built.
  int sendCommand(std::uint8_t command, std::span<const std::uint8_t> data, bool withCounter);
  // A valid answer block, kept as lastAnswer().
  bool receiveAnswer();

  int yieldStep(std::uint32_t* deadline, int set);
  // A byte within `spanMs` but never after `endTick` when one is given; -1
  // when none came.
  int readByte(std::uint32_t spanMs, std::optional<std::uint32_t> endTick = std::nullopt);
  int awaitAcknowledgement();
  bool receiveOnce(bool* gotFirstByte);
  void purgeBoth();
  void drainLine();
  void sendRaw(std::uint8_t byte);
  // Data too long for one block: last error 256 and the error log line.
  void refuseOversized(std::uint8_t command, std::size_t size);
  void noteByte(Direction direction, std::uint8_t byte);

  // A command block that got no reply at all, or whose status could not be
  // read after its ACK: the printer may have taken it. Kept until another block of its kind (with
  // or without counter) is sent, so that the same command sent again goes as the same block and a
  // printer that did take it sees a repeat instead of running it twice.
  // Kept only for a while: a retry long after is a new command.
  struct Unanswered {
    std::uint8_t command = 0;
    bool withCounter = false;
    Bytes data;
    Bytes block;
    std::uint32_t blocksSince = 0;
  };
  std::optional<Bytes> blockFor(std::uint8_t command, std::span<const std::uint8_t> data,
                                bool withCounter);

  ProtocolHooks hooks_;
  const ProtocolOptions& options_;
  std::optional<Unanswered> unanswered_;
  std::int32_t port_ = -1;
  bool reinitialise_ = false;
  std::uint8_t sequence_ = 0;
  std::uint16_t counter_ = 0;
  Answer answer_;
  int lastError_ = 0;
  int lastCommand_ = 0;

  Bytes sentTrace_;
  Bytes receivedTrace_;
  Direction direction_ = Direction::kNone;
  bool quiet_ = false;
};

}  // namespace kx::ecfpos4000
