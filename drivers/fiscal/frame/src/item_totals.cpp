#include "kx/fiscal/item_totals.h"

#include "kx/kxaux/numbers.h"

namespace kx::fiscal {

namespace {
// Below this a unit discount is rounding noise, not a discount.
constexpr double kNoDiscount = 0.001;
}  // namespace

ItemTotals TruncatingItemTotals(double quantity, double unitPrice, double unitDiscount) {
  ItemTotals totals;
  totals.total = KXAUX_TruncaDecimaisCasas(quantity * unitPrice, 2);
  if (unitDiscount > kNoDiscount) {
    const double discounted = KXAUX_TruncaDecimaisCasas((unitPrice - unitDiscount) * quantity, 2);
    totals.discount = totals.total - discounted;
    totals.total = KXAUX_AjustaDecimais(discounted);
  }
  return totals;
}

ItemTotals DiscountTruncatedItemTotals(double quantity, double unitPrice, double unitDiscount) {
  ItemTotals totals;
  totals.total = KXAUX_TruncaDecimaisCasas(quantity * unitPrice, 2);
  if (unitDiscount > kNoDiscount) {
    totals.discount = KXAUX_TruncaDecimaisCasas(unitDiscount * quantity, 2);
    totals.total -= totals.discount;
  }
  return totals;
}

}  // namespace kx::fiscal
