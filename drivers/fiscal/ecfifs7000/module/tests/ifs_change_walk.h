// The coupon paid with change under a fault on every answer (change_walk.h)
// on both printers of the "ESC ." protocol: how their simulator counts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kx/testing/change_walk.h"
#include "kx/testing/ifs_simulator.h"

namespace kx::testing::ifs {

template <class Fixture>
class IfsChangeWalkOf : public ChangeWalkOf<Fixture> {
 protected:
  using ChangeWalkOf<Fixture>::ChangeWalkOf;
  using Kind = JournalEntry::Kind;

  std::size_t printerItems() const override { return this->simulator.count(Kind::kItem); }
  std::vector<std::int64_t> printerPayments() const override {
    std::vector<std::int64_t> out;
    for (const auto& e : this->simulator.journal())
      if (e.kind == Kind::kPayment) out.push_back(e.cents);
    return out;
  }
  bool printerCouponOpen() const override { return this->simulator.documentOpen(); }
  std::int64_t printerGrandTotal() const override { return this->simulator.value("GT"); }
  std::string printerTrail() const override {
    std::string out;
    for (const auto& r : this->simulator.received()) out += r + "\n";
    return out;
  }
};

}  // namespace kx::testing::ifs
