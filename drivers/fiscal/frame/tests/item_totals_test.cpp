#include "kx/fiscal/item_totals.h"

#include <gtest/gtest.h>

namespace kx::fiscal {
namespace {

struct Case {
  double quantity, price, unitDiscount;
  double total, discount;
};

TEST(ItemTotals, TruncatingTakesTheDiscountOffTheUnitPrice) {
  const Case cases[] = {
      {3, 0.333, 0, 0.99, 0},           // 0.999 is cut, not rounded up
      {1.5, 2.99, 0, 4.48, 0},          // 4.485
      {2, 10, 0.0005, 20, 0},           // below a tenth of a cent: no discount
      {3, 1.99, 0.10, 5.67, 0.30},      // 5.97 less (1.89 x 3)
      {0.333, 9.99, 1.00, 2.99, 0.33},  // 3.32667 -> 3.32; 8.99 x 0.333 = 2.99367 -> 2.99
      {0.5, 3.00, 0.03, 1.48, 0.02},    // 2.97 x 0.5 = 1.485 -> 1.48
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.quantity << " x " << c.price << " - " << c.unitDiscount);
    const ItemTotals t = TruncatingItemTotals(c.quantity, c.price, c.unitDiscount);
    EXPECT_NEAR(t.total, c.total, 1e-9);
    EXPECT_NEAR(t.discount, c.discount, 1e-9);
  }
}

TEST(ItemTotals, DiscountTruncatedTakesTheTruncatedDiscountOffTheTotal) {
  const Case cases[] = {
      {3, 0.333, 0, 0.99, 0},
      {3, 1.99, 0.10, 5.67, 0.30},
      {0.333, 9.99, 1.00, 2.99, 0.33},  // 3.32 less 0.333 cut to 0.33
      {0.5, 3.00, 0.03, 1.49, 0.01},    // 1.50 less 0.015 cut to 0.01
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.quantity << " x " << c.price << " - " << c.unitDiscount);
    const ItemTotals t = DiscountTruncatedItemTotals(c.quantity, c.price, c.unitDiscount);
    EXPECT_NEAR(t.total, c.total, 1e-9);
    EXPECT_NEAR(t.discount, c.discount, 1e-9);
  }
}

}  // namespace
}  // namespace kx::fiscal
