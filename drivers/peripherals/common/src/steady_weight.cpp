#include "kx/peripherals/steady_weight.h"

namespace kx::peripherals {

// Weights are compared exactly: both come from the same decimal text.
void ScaleReading::settle(double w) {
  if (w == stable || w == 0) {
    status = PESO_ZERO;
    counter = 0;
    return;
  }
  status = PESO_INSTAVEL;
  if (w != previous) {
    previous = w;
    return;
  }
  if (++counter >= kSteadyCount) {
    stable = w;
    counter = 0;
    status = PESO_ESTAVEL;
  }
}

}  // namespace kx::peripherals
