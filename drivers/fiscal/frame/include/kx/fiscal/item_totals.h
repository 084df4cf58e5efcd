// The item totals a printer that truncates will print, worked out before the
// item is sent so the host's coupon agrees with the printer's to the cent.
// Printers differ only in where the unit discount is taken.
#pragma once

namespace kx::fiscal {

struct ItemTotals {
  double total = 0;     // what the item line adds to the coupon
  double discount = 0;  // the item's discount, 0 when it has none
};

// The discount comes off the unit price before the multiplication; the
// item's discount is what that takes off the truncated total.
ItemTotals TruncatingItemTotals(double quantity, double unitPrice, double unitDiscount);

// The discount times the quantity, truncated, comes off the truncated total.
ItemTotals DiscountTruncatedItemTotals(double quantity, double unitPrice, double unitDiscount);

}  // namespace kx::fiscal
