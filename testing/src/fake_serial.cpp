#include "kx/testing/fake_serial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "kx/platform/clock.h"
#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing {
namespace {

namespace platform = kx::platform;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

std::map<unsigned, FakeSerialPort*>& fakes() {
  static std::map<unsigned, FakeSerialPort*> ports;
  return ports;
}

std::set<unsigned>& toDevice() {
  static std::set<unsigned> numbers;
  return numbers;
}

unsigned numberOf(const char* name) { return platform::serialPortNumber(name); }

}  // namespace

// What the platform holds while the port is open. It outlives a fake that is
// destroyed while open, so the platform's later calls fail cleanly.
struct FakeSerialPort::Handle : KxSerialPort {
  FakeSerialPort* owner;
};

FakeSerialPort::FakeSerialPort(unsigned comNumber) : number_(comNumber) {
  auto& ports = fakes();
  if (ports.count(number_) != 0) ADD_FAILURE() << "two fake ports for COM" << number_;
  ports[number_] = this;
}

FakeSerialPort::~FakeSerialPort() {
  auto& ports = fakes();
  auto it = ports.find(number_);
  if (it != ports.end() && it->second == this) ports.erase(it);
  if (handle_ != nullptr) handle_->owner = nullptr;
}

KxSerialPort* FakeSerialPort::route(const char* name, std::uint32_t* error) {
  const unsigned number = numberOf(name);
  if (toDevice().count(number) != 0) {
    *error = platform::kErrSuccess;
    return nullptr;
  }
  auto it = fakes().find(number);
  // A test never reaches a real device by accident.
  if (it == fakes().end()) {
    *error = platform::kErrFileNotFound;
    return nullptr;
  }
  FakeSerialPort& port = *it->second;
  if (port.open(error) != platform::kErrSuccess) return nullptr;
  return port.handle_;
}

void FakeSerialPort::routeToDevice(unsigned number, bool device) {
  if (device) {
    toDevice().insert(number);
  } else {
    toDevice().erase(number);
  }
}

// ---- time ----

std::uint64_t FakeSerialPort::nowUs() {
  VirtualClock* clock = VirtualClock::current();
  if (clock == nullptr) {
    ADD_FAILURE() << "a fake serial port needs a VirtualClock";
    return clockUs_;
  }
  const std::uint32_t tick = clock->now();
  if (!clockStarted_) {
    clockStarted_ = true;
    lastTick_ = tick;
  }
  const std::int32_t step = platform::tickDiff(tick, lastTick_);
  if (step > 0) {
    clockUs_ += static_cast<std::uint64_t>(step) * 1000u;
    lastTick_ = tick;
  }
  return clockUs_;
}

void FakeSerialPort::advanceTo(std::uint64_t us) {
  const std::uint64_t now = nowUs();
  if (us <= now) return;
  VirtualClock* clock = VirtualClock::current();
  if (clock == nullptr) return;
  const std::uint64_t ms = (us - now + 999u) / 1000u;
  clock->advance(static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, 0x7FFFFFFFu)));
}

std::uint64_t FakeSerialPort::charMicros() const {
  const unsigned parity = config_.parity != platform::kParityNone ? 1u : 0u;
  const unsigned stop = config_.stopBits == platform::kStopOne ? 1u : 2u;
  const std::uint64_t bits = 1u + config_.byteSize + parity + stop;
  const std::uint64_t baud = config_.baudRate != 0 ? config_.baudRate : 1u;
  return (bits * 1000000u + baud - 1u) / baud;
}

void FakeSerialPort::scheduleEndless() {
  if (endless_.empty() || !incoming_.empty()) return;
  const std::uint64_t at = std::max(rxBusyUntil_, endlessFromUs_) + charMicros();
  rxBusyUntil_ = at;
  incoming_.push_back(Timed{at, endless_[endlessNext_]});
  endlessNext_ = (endlessNext_ + 1) % endless_.size();
}

std::uint64_t FakeSerialPort::nextEventUs() {
  scheduleEndless();
  const std::uint64_t tx = outgoing_.empty() ? kNever : outgoing_.front().atUs;
  const std::uint64_t rx = incoming_.empty() ? kNever : incoming_.front().atUs;
  return std::min(tx, rx);
}

// Plays every wire event up to now, in time order: bytes reaching the device
// (which may answer) and bytes reaching the input queue.
void FakeSerialPort::catchUp() {
  const std::uint64_t now = nowUs();
  for (;;) {
    const std::uint64_t next = nextEventUs();
    if (next > now) break;
    if (!outgoing_.empty() && outgoing_.front().atUs == next) {
      const std::uint8_t byte = outgoing_.front().byte;
      outgoing_.pop_front();
      wire_.push_back(byte);
      if (handler_) {
        inHandler_ = true;
        handlerUs_ = next;
        handler_(byte);
        inHandler_ = false;
      }
      continue;
    }
    const std::uint8_t byte = incoming_.front().byte;
    incoming_.pop_front();
    if (input_.size() >= inQueueSize_) {
      errors_ |= platform::kSerialRxOver;
    } else {
      input_.push_back(byte);
    }
  }
}

// ---- the device side ----

void FakeSerialPort::send(const Bytes& bytes, std::uint32_t delayMs) {
  const std::uint64_t from = (inHandler_ ? handlerUs_ : nowUs()) + std::uint64_t{delayMs} * 1000u;
  for (std::uint8_t b : bytes) {
    const std::uint64_t at = std::max(from, rxBusyUntil_) + charMicros();
    rxBusyUntil_ = at;
    incoming_.push_back(Timed{at, b});
  }
}

void FakeSerialPort::sendEndless(const Bytes& pattern) {
  endless_ = pattern;
  endlessNext_ = 0;
  endlessFromUs_ = inHandler_ ? handlerUs_ : nowUs();
}

void FakeSerialPort::stopSending() {
  catchUp();
  incoming_.clear();
  endless_.clear();
  rxBusyUntil_ = std::min(rxBusyUntil_, nowUs());
}

void FakeSerialPort::raiseLineError(std::uint32_t bits) {
  catchUp();
  errors_ |= bits;
}

std::size_t FakeSerialPort::unreadInput() {
  catchUp();
  return input_.size();
}

// ---- the port operations ----

std::uint32_t FakeSerialPort::open(std::uint32_t* error) {
  *error = openError_;
  if (*error == platform::kErrSuccess && handle_ != nullptr) *error = platform::kErrAccessDenied;
  if (*error != platform::kErrSuccess) return *error;
  auto handle = std::make_unique<Handle>();
  handle->ops = &kOps;
  handle->owner = this;
  handle_ = handle.release();
  ++opens_;
  // Until the library sets its own, reads wait for their whole length.
  timeouts_ = platform::SerialTimeouts{};
  timeoutsSet_ = false;
  return platform::kErrSuccess;
}

std::uint32_t FakeSerialPort::close() {
  handle_ = nullptr;
  return platform::kErrSuccess;
}

std::uint32_t FakeSerialPort::read(std::uint8_t* buffer, std::uint32_t length,
                                   std::uint32_t* done) {
  catchUp();
  *done = 0;
  if (errors_ != 0 && config_.abortOnError) return platform::kErrOperationAborted;
  const auto& to = timeouts_;
  const bool immediate = to.readInterval == platform::kReadIntervalNone &&
                         to.readTotalMultiplier == 0 && to.readTotalConstant == 0;
  const std::uint64_t totalMs =
      std::uint64_t{to.readTotalMultiplier} * length + to.readTotalConstant;
  const std::uint64_t deadline = totalMs != 0 ? nowUs() + totalMs * 1000u : kNever;
  for (;;) {
    while (*done < length && !input_.empty()) {
      buffer[(*done)++] = input_.front();
      input_.pop_front();
    }
    if (*done == length || immediate || nowUs() >= deadline) return platform::kErrSuccess;
    const std::uint64_t next = std::min(nextEventUs(), deadline);
    if (next == kNever) {
      ADD_FAILURE() << "COM" << number_ << ": a read without time-outs would block for ever";
      return platform::kErrSuccess;
    }
    advanceTo(next);
    catchUp();
  }
}

std::uint32_t FakeSerialPort::write(const std::uint8_t* data, std::uint32_t length,
                                    std::uint32_t* done) {
  catchUp();
  ++writeCalls_;
  *done = 0;
  if (errors_ != 0 && config_.abortOnError) return platform::kErrOperationAborted;
  if (failWriteIn_ != 0 && --failWriteIn_ == 0) return platform::kErrGenFailure;
  if (stalled_) {
    const std::uint64_t totalMs =
        std::uint64_t{timeouts_.writeTotalMultiplier} * length + timeouts_.writeTotalConstant;
    if (totalMs == 0) {
      ADD_FAILURE() << "COM" << number_ << ": a write without time-out would block for ever";
      return platform::kErrSuccess;
    }
    advanceTo(nowUs() + totalMs * 1000u);
    catchUp();
    return platform::kErrSuccess;  // timed out: nothing written
  }
  const std::uint64_t now = nowUs();
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint64_t end = std::max(now, txBusyUntil_) + charMicros();
    txBusyUntil_ = end;
    outgoing_.push_back(Timed{end, data[i]});
  }
  *done = length;
  return platform::kErrSuccess;
}

std::uint32_t FakeSerialPort::clearError(std::uint32_t* errors,
                                         kx::platform::SerialQueues* queues) {
  catchUp();
  *errors = errors_;
  errors_ = 0;
  queues->inQueue = static_cast<std::uint32_t>(input_.size());
  queues->outQueue = static_cast<std::uint32_t>(outgoing_.size());
  return platform::kErrSuccess;
}

std::uint32_t FakeSerialPort::purge(std::uint32_t flags) {
  catchUp();
  if ((flags & (platform::kPurgeTxAbort | platform::kPurgeTxClear)) != 0) {
    outgoing_.clear();
    txBusyUntil_ = nowUs();
  }
  if ((flags & (platform::kPurgeRxAbort | platform::kPurgeRxClear)) != 0) input_.clear();
  VirtualClock* clock = VirtualClock::current();
  purges_.push_back(Purge{clock != nullptr ? clock->now() : 0u, flags});
  return platform::kErrSuccess;
}

void FakeSerialPort::recordLines() {
  VirtualClock* clock = VirtualClock::current();
  lineChanges_.push_back(LineChange{clock != nullptr ? clock->now() : 0u, dtr_, rts_});
  if (lineHandler_) lineHandler_(lineChanges_.back());
}

std::uint32_t FakeSerialPort::escape(std::uint32_t function) {
  switch (function) {
    case platform::kEscapeSetDtr:
      dtr_ = true;
      break;
    case platform::kEscapeClrDtr:
      dtr_ = false;
      break;
    case platform::kEscapeSetRts:
      rts_ = true;
      break;
    case platform::kEscapeClrRts:
      rts_ = false;
      break;
    default:
      return platform::kErrInvalidParameter;
  }
  recordLines();
  return platform::kErrSuccess;
}

// ---- the operations table ----

const KxSerialPortOps FakeSerialPort::kOps = {
    sizeof(KxSerialPortOps),
    [](KxSerialPort* p) -> std::uint32_t {
      std::unique_ptr<Handle> handle(static_cast<Handle*>(p));
      return handle->owner != nullptr ? handle->owner->close() : platform::kErrSuccess;
    },
    [](KxSerialPort* p, platform::SerialConfig* c) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      if (f == nullptr) return platform::kErrInvalidHandle;
      *c = f->config_;
      return platform::kErrSuccess;
    },
    [](KxSerialPort* p, const platform::SerialConfig* c) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      if (f == nullptr) return platform::kErrInvalidHandle;
      ++f->settingsCalls_;
      if (f->refuseSettings_) return platform::kErrInvalidParameter;
      f->catchUp();
      f->config_ = *c;
      // As SetCommState, the control settings drive the lines.
      f->dtr_ = c->dtrControl == platform::kLineEnable;
      f->rts_ = c->rtsControl == platform::kLineEnable;
      f->recordLines();
      return platform::kErrSuccess;
    },
    [](KxSerialPort* p, std::uint32_t in, std::uint32_t out) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      if (f == nullptr) return platform::kErrInvalidHandle;
      f->inQueueSize_ = in;
      f->outQueueSize_ = out;
      return platform::kErrSuccess;
    },
    [](KxSerialPort* p, platform::SerialTimeouts* t) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      if (f == nullptr) return platform::kErrInvalidHandle;
      *t = f->timeouts_;
      return platform::kErrSuccess;
    },
    [](KxSerialPort* p, const platform::SerialTimeouts* t) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      if (f == nullptr) return platform::kErrInvalidHandle;
      f->timeouts_ = *t;
      f->timeoutsSet_ = true;
      return platform::kErrSuccess;
    },
    [](KxSerialPort* p, void* b, std::uint32_t n, std::uint32_t* done) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      return f != nullptr ? f->read(static_cast<std::uint8_t*>(b), n, done)
                          : platform::kErrInvalidHandle;
    },
    [](KxSerialPort* p, const void* b, std::uint32_t n, std::uint32_t* done) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      return f != nullptr ? f->write(static_cast<const std::uint8_t*>(b), n, done)
                          : platform::kErrInvalidHandle;
    },
    [](KxSerialPort* p, std::uint32_t* e, platform::SerialQueues* q) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      return f != nullptr ? f->clearError(e, q) : platform::kErrInvalidHandle;
    },
    [](KxSerialPort* p, std::uint32_t flags) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      return f != nullptr ? f->purge(flags) : platform::kErrInvalidHandle;
    },
    [](KxSerialPort* p, std::uint32_t function) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      return f != nullptr ? f->escape(function) : platform::kErrInvalidHandle;
    },
    [](KxSerialPort* p, std::uint32_t* status) -> std::uint32_t {
      FakeSerialPort* f = static_cast<Handle*>(p)->owner;
      if (f == nullptr) return platform::kErrInvalidHandle;
      *status = f->modem_;
      return platform::kErrSuccess;
    },
};

}  // namespace kx::testing
