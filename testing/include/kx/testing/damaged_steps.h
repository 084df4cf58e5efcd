// A fiscal driver's steps on a line that cuts short or changes a share of
// the printer's sends. However the exchange goes, each step must end within
// the longest its tries and waits allow, and a step that answers success
// must have been registered by the printer: a damaged line may cost a sale,
// it must never fake one.
//
//   class DamagedLineTest : public St100Test,
//                           public ::testing::WithParamInterface<std::uint32_t> {};
//   TEST_P(DamagedLineTest, ...) {
//     ... a sound step first, so what the driver reads once is known ...
//     damageLine(line, GetParam());
//     const auto seen = runDamagedSteps(clock, 30, kItemSaleMs, sellOne, itemsInJournal);
//   }
//   INSTANTIATE_TEST_SUITE_P(Seeds, DamagedLineTest, kDamageSeeds);
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "kx/testing/damaging_link.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing {

// The seeds every family's damaged line runs with.
inline const auto kDamageSeeds = ::testing::Range<std::uint32_t>(1, 13);

// From now on the line damages 20 to 50 % of the printer's sends, the share
// and the damage chosen by `seed`.
inline void damageLine(DamagingLink& line, std::uint32_t seed) {
  line.reseed(seed);
  line.setPercent(20 + seed * 13 % 31);
}

struct DamagedSteps {
  std::uint32_t longestMs = 0;
  unsigned succeeded = 0;
};

// Runs `step` `count` times. Each must end within `boundMs` of the virtual
// clock, and each that answers 0 must be matched by a registration of its
// own in `registered` (what the printer counts of the step: its items). A
// step that failed after the printer had registered it leaves that
// registration for the next success: the host sells again, and a printer
// that knows the request as the same one does not register it twice. The
// longest step is kept as the test's property "longest_ms".
inline DamagedSteps runDamagedSteps(VirtualClock& clock, DamagingLink& line, int count,
                                    std::uint32_t boundMs,
                                    const std::function<std::int32_t()>& step,
                                    const std::function<std::size_t()>& registered) {
  DamagedSteps seen;
  std::size_t unclaimed = 0;  // registrations not yet answered with a success
  for (int i = 0; i < count; ++i) {
    const std::size_t before = registered();
    const std::uint32_t start = clock.now();
    const std::int32_t result = step();
    const std::uint32_t took = clock.now() - start;
    seen.longestMs = std::max(seen.longestMs, took);
    EXPECT_LE(took, boundMs) << "step " << i << " answered " << result;
    unclaimed += registered() - before;
    if (result == 0) {
      ++seen.succeeded;
      EXPECT_GT(unclaimed, 0u) << "step " << i << " answered success, not registered";
      if (unclaimed > 0) --unclaimed;
    }
  }
  EXPECT_GT(line.damaged(), 0u);
  ::testing::Test::RecordProperty("longest_ms", static_cast<int>(seen.longestMs));
  ::testing::Test::RecordProperty("succeeded", static_cast<int>(seen.succeeded));
  return seen;
}

}  // namespace kx::testing
