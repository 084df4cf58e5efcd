// Device scripts for the STX/ETX block transfer, over any SerialLink.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;

// STX, the data, ETX and the check byte (start XOR every data byte).
Bytes stxEtxFrame(const Bytes& data, std::uint8_t start = 0);
// The same frame with a check byte of the caller's.
Bytes stxEtxFrameWithCheck(const Bytes& data, std::uint8_t check);
std::uint8_t lrcOf(const Bytes& data, std::uint8_t start = 0);

// How the device answers one received frame.
struct FrameAnswer {
  Bytes bytes;  // empty: no answer
  std::uint32_t delayMs = 0;

  static FrameAnswer ack(std::uint32_t delayMs = 0) { return {{kAck}, delayMs}; }
  static FrameAnswer nak(std::uint32_t delayMs = 0) { return {{kNak}, delayMs}; }
  static FrameAnswer nothing() { return {{}, 0}; }
  static FrameAnswer late(std::uint32_t delayMs) { return {{kAck}, delayMs}; }
  static FrameAnswer junk() { return {{0x55}, 0}; }
  static FrameAnswer strayStx() { return {{kStx}, 0}; }
};

// A device that reads STX/ETX frames and answers each one from a script; once
// the script is used up it answers as a printer does: ACK when the check
// matches, NAK when not.
class FrameAnswerer {
 public:
  struct Frame {
    Bytes data;
    std::uint8_t check;
    bool checkMatches;
  };

  explicit FrameAnswerer(SerialLink& link, std::vector<FrameAnswer> script = {},
                         std::uint8_t start = 0);
  ~FrameAnswerer() { link_.onWire(nullptr); }
  FrameAnswerer(const FrameAnswerer&) = delete;
  FrameAnswerer& operator=(const FrameAnswerer&) = delete;

  const std::vector<Frame>& frames() const { return frames_; }
  // The data of every frame the device acknowledged with a matching check:
  // what it would act on.
  std::vector<std::string> accepted() const { return accepted_; }

 private:
  void take(std::uint8_t byte);

  SerialLink& link_;
  std::vector<FrameAnswer> script_;
  std::uint8_t start_;
  enum class State { kIdle, kData, kCheck } state_ = State::kIdle;
  Bytes data_;
  std::vector<Frame> frames_;
  std::vector<std::string> accepted_;
};

// A device that sends a frame and, each time it is answered NAK, the next
// one of its list (the last one again when the list is used up). It records
// every byte the library answered with.
class FrameSender {
 public:
  FrameSender(SerialLink& link, std::vector<Bytes> frames);
  ~FrameSender() { link_.onWire(nullptr); }
  FrameSender(const FrameSender&) = delete;
  FrameSender& operator=(const FrameSender&) = delete;

  const Bytes& answers() const { return answers_; }

 private:
  SerialLink& link_;
  std::vector<Bytes> frames_;
  std::size_t next_ = 0;
  Bytes answers_;
};

}  // namespace kx::testing
