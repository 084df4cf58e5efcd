#include <gtest/gtest.h>

#include "kx/platform/font.h"

namespace {

struct MulDivCase {
  std::int32_t number, numerator, denominator, expected;
};

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFailsAsWindows) {
  const MulDivCase cases[] = {
      {10, 96, 72, 13},                                  // 13.33
      {12, 96, 72, 16},                                  // exact
      {3, 1, 2, 2},                                      // 1.5 rounds up
      {-3, 1, 2, -2},                                    // -1.5 rounds away from zero
      {3, -1, 2, -2},                                    //
      {3, 1, -2, -2},                                    //
      {-3, -1, -2, -2},                                  //
      {1, 1, 3, 0},                                      //
      {8, 120, 72, 13},                                  // 13.33
      {5, 5, 0, -1},                                     // no denominator
      {0x7FFFFFFF, 2, 1, -1},                            // too wide for 32 bits
      {0x40000000, 0x40000000, 0x40000000, 0x40000000},  // the product needs 64 bits
  };
  for (const MulDivCase& c : cases) {
    EXPECT_EQ(kx::platform::mulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " x " << c.numerator << " / " << c.denominator;
  }
}

}  // namespace
