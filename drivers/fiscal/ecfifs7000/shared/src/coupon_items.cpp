#include "kx/ecfifs7000/coupon_items.h"

#include <cstdio>

namespace kx::ecfifs7000 {
namespace {

constexpr unsigned kItemCommand = 1;
constexpr unsigned kDiscountCommand = 2;
constexpr unsigned kCancelCommand = 4;

}  // namespace

void CouponItems::clear() {
  count_ = 0;
  lastValue_ = 0;
  printerItems_ = 0;
  numbers_.clear();
  pending_.reset();
}

CouponItems::Outcome CouponItems::sell(Protocol& protocol, const std::string& item,
                                       const std::string& discount, double value) {
  const bool retry = pending_ && pending_->item == item && pending_->discount == discount;
  if (retry) {
    // The discount may have run with its answer lost: then the printer's
    // count moved on by one since it took the item.
    if (!protocol.shortStatus()) return Outcome::kDiscountFailed;
    const bool ran = protocol.sequence() == (pending_->sequence + 1) % Protocol::kSequenceModulo;
    if (!ran && !protocol.commandChecked(kDiscountCommand, discount.c_str()))
      return Outcome::kDiscountFailed;
  } else {
    if (!settle(protocol)) return Outcome::kItemFailed;
    if (!protocol.commandChecked(kItemCommand, item.c_str())) return Outcome::kItemFailed;
    ++printerItems_;
    if (!discount.empty()) {
      pending_ = Pending{item, discount, protocol.sequence()};
      if (!protocol.commandChecked(kDiscountCommand, discount.c_str()))
        return Outcome::kDiscountFailed;
    }
  }
  pending_.reset();
  // Counted once the printer took all of it.
  ++count_;
  lastValue_ = value;
  numbers_.push_back(printerItems_);
  return Outcome::kSold;
}

bool CouponItems::settle(Protocol& protocol) {
  if (!pending_) return true;
  // The undiscounted item is the printer's last one.
  if (!protocol.commandChecked(kCancelCommand, "")) return false;
  pending_.reset();
  return true;
}

std::string CouponItems::lastItemCancel() const {
  if (numbers_.empty() || numbers_.back() == printerItems_) return {};
  char data[8];
  std::snprintf(data, sizeof data, "%03u", numbers_.back() % 1000);
  return data;
}

unsigned CouponItems::printerNumber(unsigned number) const {
  if (number >= 1 && number <= numbers_.size()) return numbers_[number - 1];
  return number;
}

}  // namespace kx::ecfifs7000
