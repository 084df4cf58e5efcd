// One weight frame from a scale's port: the first byte taken without
// waiting, each next one within the per-byte time-out, up to the
// terminator (not stored). At most kScaleFrameStored bytes are kept; the
// rest of a long frame is read and dropped.
//
// A scale that streams without ever sending its terminator would keep the
// reader going for ever, so a frame also ends, as if timed out, once
// kScaleFrameBound bytes have been read without the terminator: one call
// then costs at most that many byte times (about 0.6 s at 2400 baud).
#pragma once
#include <cstdint>
#include <string>

namespace kx::peripherals {

inline constexpr std::size_t kScaleFrameStored = 50;
inline constexpr std::size_t kScaleFrameBound = 128;

struct ScaleFrame {
  enum class Outcome {
    kNothing,   // no byte was waiting
    kTimedOut,  // cut by the time-out (or the bound): dropped
    kComplete,  // the terminator arrived
  };
  Outcome outcome = Outcome::kNothing;
  std::string text;  // the stored bytes, when complete

  bool complete() const { return outcome == Outcome::kComplete; }
};

ScaleFrame readScaleFrame(std::int32_t port, std::uint8_t terminator, std::uint32_t byteTimeoutMs);

}  // namespace kx::peripherals
