// Queries, the queue wait, the status and the command with its status.
#include <algorithm>

#include "kx/ecfpos4000/protocol.h"
#include "kx/ecfpos4000/records.h"
#include "kx/ecfpos4000/requests.h"
#include "kx/kxaux/time.h"

namespace kx::ecfpos4000 {
namespace {

constexpr int kQueryTimes = 3;
constexpr std::uint32_t kQueryWackPauseMs = 1000;
constexpr std::uint32_t kDefaultQueueWaitMs = 1000;
constexpr std::uint32_t kWaitQueueOptionMs = 30000;

}  // namespace

bool Protocol::query(std::uint8_t command, std::span<const std::uint8_t> data, bool withCounter) {
  // Refused here, not as a failed exchange: the error says the data is wrong.
  if (data.size() > maxBlockData(withCounter)) {
    refuseOversized(command, data.size());
    return false;
  }
  int result = kNoReply;
  for (int time = 1; time <= kQueryTimes; ++time) {
    result = sendCommand(command, data, withCounter);
    if (result == kAck) {
      if (receiveAnswer()) return true;
    } else if (result == kWack) {
      if (time < kQueryTimes) KXAUX_Wait(kQueryWackPauseMs);
    } else if (result == kCan) {
      lastError_ = kErrInvalidParameters;
      return false;
    } else if (result == kNoReply) {
      lastError_ = kErrCommunication;
      return false;
    }
  }
  lastError_ = result == kWack ? kErrQueueFull : kErrCommunication;
  return false;
}

bool Protocol::waitQueueEmpty(std::uint32_t milliseconds) {
  std::uint32_t deadline = milliseconds != 0 ? milliseconds : kDefaultQueueWaitMs;
  quiet_ = true;
  yieldStep(&deadline, 1);
  bool empty = false;
  for (;;) {
    if (!query(cmd::kQueue)) break;
    const QueueState state = decodeQueue(answer_.bytes());
    if (state == QueueState::kEmpty) {
      empty = true;
      break;
    }
    if (state == QueueState::kStuck || yieldStep(&deadline, 0) != 0) break;
  }
  quiet_ = false;
  return empty;
}

StatusRead Protocol::readStatus() {
  StatusRead status;
  if (!query(cmd::kStatus)) return status;
  status.read = true;
  status.record = decodeStatus(answer_.bytes());
  if (status.record.power != 0 || status.record.error != 0) {
    const Request clear = clearStatusRequest();
    status.cleared = sendCommand(clear.command, clear.data, clear.counter) == kAck;
  }
  return status;
}

std::optional<Bytes> Protocol::blockFor(std::uint8_t command, std::span<const std::uint8_t> data,
                                        bool withCounter) {
  if (unanswered_ && unanswered_->command == command && unanswered_->withCounter == withCounter &&
      std::equal(data.begin(), data.end(), unanswered_->data.begin(), unanswered_->data.end())) {
    return unanswered_->block;
  }
  return nextBlock(command, data, withCounter);
}

ExecResult Protocol::execCommand(std::uint8_t command, std::span<const std::uint8_t> data,
                                 bool withCounter, std::uint32_t waitMs, bool waitFlag) {
  if (options_.waitQueue) {
    if (waitMs == 0) waitMs = kWaitQueueOptionMs;
    waitFlag = true;
  }
  lastCommand_ = command;
  const auto block = blockFor(command, data, withCounter);
  if (!block) {
    refuseOversized(command, data.size());
    return ExecResult::kFailed;
  }
  // Keeps this block for the same command sent again.
  const auto keep = [&] {
    unanswered_ = Unanswered{command, withCounter, Bytes(data.begin(), data.end()), *block, 0};
  };
  bool firstWack = true;
  for (;;) {
    const int reply = sendBlock(*block, command);
    if (reply == kNoReply) {
      keep();
    } else {
      unanswered_.reset();
    }
    if (reply == kAck) {
      const StatusRead status = readStatus();
      // The printer took the block, but what became of it is unknown when
      // its status cannot be read or cleared or tells of a power failure:
      // that is a failure, and the same command sent again goes as the same
      // block, which a printer that ran it sees as a repeat.
      if (!status.ok() || status.record.power != 0) keep();
      if (status.read && status.record.error != 0) {
        lastError_ = status.record.error;
        return ExecResult::kFailed;
      }
      if (!status.ok()) {
        lastError_ = kErrCommunication;
        return ExecResult::kFailed;
      }
      lastError_ = 0;
      if (waitMs != 0 && waitFlag) waitQueueEmpty(waitMs);
      return ExecResult::kDone;
    }
    if (reply == kWack) {
      // The same bytes go again, so a printer that did take them sees a repeat.
      if (waitQueueEmpty(kQueueFullWaitMs) && firstWack) {
        firstWack = false;
        if (waitMs == 0) waitMs = kQueueFullWaitMs;
        continue;
      }
      lastError_ = kErrQueueFull;
      return ExecResult::kFailed;
    }
    if (reply == kNak) {
      const StatusRead status = readStatus();
      // Refused for a power failure it had to tell first, not for itself:
      // the block may be one the printer took before the power went.
      if (status.read && status.record.power != 0) keep();
      lastError_ = status.read ? static_cast<int>(status.record.error) : int{kErrCommunication};
      return ExecResult::kFailed;
    }
    if (reply == kCan) {
      lastError_ = kErrInvalidParameters;
    } else if (reply == kNoReply) {
      lastError_ = kErrCommunication;
    } else {
      lastError_ = kErrUnexpectedReply;
    }
    return ExecResult::kFailed;
  }
}

}  // namespace kx::ecfpos4000
