// The items of the open coupon as the host and the printer count them.
//
// An item goes to the printer as command 01 and, with a discount, command
// 02. When the printer takes the item and then never takes its discount,
// the host is told the item failed and will send the same item again: the
// item stays remembered so that retry sends only the discount. When the host
// does something else instead (another item, a cancellation, the close),
// the item is cancelled on the printer first, so the coupon holds only what
// the host believes it sold. A cancelled item keeps its number on the
// printer, so the host's item numbers are translated.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/ecfifs7000/protocol.h"

namespace kx::ecfifs7000 {

// How far the close of the open coupon got on the printer, so a retry goes
// on from there and never repeats the discount or the payments.
struct CloseProgress {
  bool discountDone = false;
  bool paymentsDone = false;
};

class CouponItems {
 public:
  // How far an item got.
  enum class Outcome {
    kSold,            // the item and its discount are on the coupon
    kItemFailed,      // the printer did not take the item (or one left before it)
    kDiscountFailed,  // the item is on the printer without its discount
  };

  // A coupon opened, ended or cancelled: nothing counted, nothing pending.
  void clear();

  // Items the host sold in this coupon, and the value of the last one (0
  // once cancelled).
  std::int32_t count() const { return count_; }
  double lastValue() const { return lastValue_; }
  void forgetLastValue() { lastValue_ = 0; }

  // Command 01 with `item` and, when `discount` is not empty, command 02
  // with it; `value` is the item's value once discounted. The host's retry
  // of an item whose discount failed sends only the discount, unless the
  // printer's count shows it ran after all.
  Outcome sell(Protocol& protocol, const std::string& item, const std::string& discount,
               double value);

  // Cancels an item left without its discount; true when none is left.
  bool settle(Protocol& protocol);

  // The data of command 04 that cancels the host's last item: empty while
  // it is the printer's last one too.
  std::string lastItemCancel() const;
  // The printer's number of the host's item `number` (1-based).
  unsigned printerNumber(unsigned number) const;

 private:
  struct Pending {
    std::string item;
    std::string discount;
    int sequence = 0;  // the printer's count once it took the item
  };

  std::int32_t count_ = 0;
  double lastValue_ = 0;
  unsigned printerItems_ = 0;
  std::vector<unsigned> numbers_;  // the printer's number of each host item
  std::optional<Pending> pending_;
};

}  // namespace kx::ecfifs7000
