/*
 * Collects one frame up to its terminator, which is not stored. Without a first byte the default
 * frame is returned at once; after that, byteTimeoutMs limits the wait for one byte, not for the
 * frame.
 */
#include "kx/peripherals/scale_frame.h"

#include "kx/kxaux/comm.h"

namespace kx::peripherals {

ScaleFrame readScaleFrame(std::int32_t port, std::uint8_t terminator, std::uint32_t byteTimeoutMs) {
  ScaleFrame frame;
  std::int32_t c = KXAUX_GetCommChar(port);
  if (c < 0) return frame;
  std::size_t read = 0;
  while (c != terminator) {
    if (frame.text.size() < kScaleFrameStored) frame.text.push_back(static_cast<char>(c));
    // Counts dropped bytes too, so a stream without a terminator still ends.
    if (++read >= kScaleFrameBound) {
      frame.outcome = ScaleFrame::Outcome::kTimedOut;
      frame.text.clear();
      return frame;
    }
    c = KXAUX_GetCommCharWait(port, byteTimeoutMs);
    if (c < 0) {
      frame.outcome = ScaleFrame::Outcome::kTimedOut;
      frame.text.clear();
      return frame;
    }
  }
  frame.outcome = ScaleFrame::Outcome::kComplete;
  return frame;
}

}  // namespace kx::peripherals
