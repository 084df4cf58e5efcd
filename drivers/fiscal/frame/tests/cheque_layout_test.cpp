#include "kx/fiscal/cheque_layout.h"

#include <gtest/gtest.h>

namespace {

using kx::fiscal::ChequeLayout;
using kx::fiscal::ChequeLine;

TEST(ChequeLayout, LineIsTheExactOneOrTheOneAboveTheFirstLowerHeight) {
  const struct {
    std::uint8_t vertical;
    int line;
  } cases[] = {
      {72, 0}, {80, 0},  // above the top line stays on line 0
      {66, 3}, {65, 3},  // between 66 and 64: the line above
      {64, 4}, {12, 29}, {10, 29}, {0, 29}, {21, 24}, {22, 23},
  };
  for (const auto& c : cases) EXPECT_EQ(ChequeLine(c.vertical), c.line) << int{c.vertical};
}

TEST(ChequeLayout, ColumnsAreMeasuredFromTheRightEdgeAndRounded) {
  std::uint8_t layout[24] = {};
  layout[0] = 65;
  layout[1] = 20;    // (168 - 160 + 20) / 2.12 = 13.2 -> 13
  layout[3] = 100;   // 108 / 2.12 = 50.9 -> 51
  layout[19] = 160;  // the right edge
  layout[20] = 7;
  layout[23] = 9;
  const auto out = ChequeLayout(layout, 0x1234);
  EXPECT_EQ(out.positions[0], 3);
  EXPECT_EQ(out.positions[1], 13);
  EXPECT_EQ(out.positions[3], 51);
  EXPECT_EQ(out.positions[19], 79);  // the edge itself
  EXPECT_EQ(out.tail[0], 7);
  EXPECT_EQ(out.tail[3], 9);
  EXPECT_EQ(out.extra, 0x1234);
  EXPECT_TRUE(out.fitsTwoDigits());
}

TEST(ChequeLayout, ColumnsOutsideTwoDigitsAreKeptSoTheCallerCanRefuseThem) {
  std::uint8_t wide[24] = {};
  wide[1] = 255;
  wide[19] = 0;  // (168 + 255) / 2.12 = 199.5
  EXPECT_EQ(ChequeLayout(wide, 0).positions[1], 200);
  EXPECT_FALSE(ChequeLayout(wide, 0).fitsTwoDigits());

  std::uint8_t left[24] = {};
  left[19] = 255;  // (168 - 255 + 0) / 2.12 = -41
  EXPECT_LT(ChequeLayout(left, 0).positions[1], 0);
  EXPECT_FALSE(ChequeLayout(left, 0).fitsTwoDigits());
}

}  // namespace
