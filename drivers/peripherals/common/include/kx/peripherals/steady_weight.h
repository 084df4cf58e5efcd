// The weighing state of the Filizola and Urano drivers and the rule that
// decides when a reading is stable: a reading equal to the one before
// counts, and the tenth count makes it the stable weight. A changed reading
// does not reset the counter: counts gathered before a swing still count.
#pragma once
#include <cstdint>

#include "kx/peripherals/balanca.h"

namespace kx::peripherals {

inline constexpr std::uint32_t kSteadyCount = 10;

struct ScaleReading {
  double current = 0;   // the reading of the last complete frame
  double previous = 0;  // what the next reading is compared with
  double stable = 0;    // the last stable weight
  std::uint32_t counter = 0;
  std::int32_t status = PESO_ZERO;

  // After open and DrvBALANCA_Limpa.
  void reset() {
    current = 0;
    stable = 0;
    counter = 0;
    status = PESO_ZERO;
  }
  // Applies the stability rule to the reading `w` (already in `current`).
  void settle(double w);
};

}  // namespace kx::peripherals
