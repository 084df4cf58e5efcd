// The printer end of a fake port for the fuzz targets whose answers the
// driver reads only through its link: the input's bytes become what the
// printer sends, one part after each whole request the driver puts on the
// wire, on the virtual clock.
//
// An input is a first byte that chooses the step and the line's faults, and
// then the printer's parts split at the byte 0xFE. A part that is empty is
// an answer that never comes. When the line babbles, the last part is sent
// over and over, without end, once the parts before it are used up.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace kx::fiscalfuzz {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "oracle failed: %s\n", what);
  std::abort();
}
inline void require(bool ok, const char* what) {
  if (!ok) fail(what);
}

// The bytes after the first, split at 0xFE into at most `limit` parts (the
// last takes the rest, 0xFE and all).
inline std::vector<Bytes> splitParts(std::span<const std::uint8_t> input, std::size_t limit) {
  std::vector<Bytes> parts(1);
  for (std::size_t i = 1; i < input.size(); ++i) {
    if (input[i] == 0xFE && parts.size() < limit)
      parts.emplace_back();
    else
      parts.back().push_back(input[i]);
  }
  return parts;
}

// The first byte's fault bits, common to every target.
inline constexpr std::uint8_t kMendFrames = 0x80;  // the target's Mend is applied
inline constexpr std::uint8_t kBabble = 0x40;      // the last part is sent without end

class ScriptedPrinter {
 public:
  // Whether the bytes of a request so far are the whole request.
  using Whole = std::function<bool(const Bytes& request)>;
  // Puts right in a part what a mutation breaks before its fields are read
  // (the request's sequence, the frame's check, the acknowledgement), so a
  // mutated answer gets past them.
  using Mend = std::function<void(const Bytes& request, Bytes& part)>;

  ScriptedPrinter(kx::testing::FakeSerialPort& port, std::vector<Bytes> parts, bool babble,
                  Whole whole, Mend mend = {})
      : port_(port),
        parts_(std::move(parts)),
        babble_(babble && !parts_.empty() && !parts_.back().empty()),
        whole_(std::move(whole)),
        mend_(std::move(mend)) {
    if (babble_) {
      endless_ = std::move(parts_.back());
      parts_.pop_back();
    }
    port_.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
    port_.onWire([this](std::uint8_t b) { take(b); });
  }
  ScriptedPrinter(const ScriptedPrinter&) = delete;
  ScriptedPrinter& operator=(const ScriptedPrinter&) = delete;

  // Every whole request, and the part sent after each (empty: none).
  const std::vector<Bytes>& requests() const { return requests_; }
  const std::vector<Bytes>& answers() const { return answers_; }

 private:
  void take(std::uint8_t b) {
    current_.push_back(b);
    if (!whole_(current_)) return;
    requests_.push_back(std::move(current_));
    current_.clear();
    Bytes part;
    if (next_ < parts_.size()) {
      part = parts_[next_++];
      if (mend_) mend_(requests_.back(), part);
      if (!part.empty()) port_.send(part, 5);
    } else if (babble_ && !babbling_) {
      babbling_ = true;
      port_.sendEndless(endless_);
      part = endless_;
    }
    answers_.push_back(std::move(part));
  }

  kx::testing::FakeSerialPort& port_;
  std::vector<Bytes> parts_;
  bool babble_;
  Bytes endless_;
  bool babbling_ = false;
  Whole whole_;
  Mend mend_;
  std::size_t next_ = 0;
  Bytes current_;
  std::vector<Bytes> requests_;
  std::vector<Bytes> answers_;
};

// Fails the input once its step has run `limitMs` of virtual time: a step
// that keeps waiting past every try and time-out it has is a hang.
class Watchdog {
 public:
  Watchdog(kx::testing::VirtualClock& clock, std::uint32_t limitMs) : clock_(clock) {
    const std::uint32_t start = clock.now();
    clock_.onRead([start, limitMs](std::uint32_t now) {
      if (now - start > limitMs) fail("the step ends within its tries and waits");
    });
  }
  ~Watchdog() { clock_.onRead(nullptr); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  kx::testing::VirtualClock& clock_;
};

// The port opened through kxaux32 for the step, closed after it.
class OpenPort {
 public:
  explicit OpenPort(const char* settings) {
    handle_ = KXAUX_OpenComm(-1, settings, nullptr, 2048, 2048);
    require(handle_ >= 0, "port opened");
  }
  ~OpenPort() { KXAUX_CloseComm(&handle_); }
  OpenPort(const OpenPort&) = delete;
  OpenPort& operator=(const OpenPort&) = delete;
  std::int32_t handle() const { return handle_; }

 private:
  std::int32_t handle_ = -1;
};

}  // namespace kx::fiscalfuzz
