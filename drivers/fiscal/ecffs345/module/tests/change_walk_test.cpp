// A coupon paid once with change due, with a fault on each of the printer's
// sends in turn (change_walk.h), on the Daruma FS-345.
#include "kx/testing/change_walk.h"
#include "fs345_fixture.h"

namespace fs345drv {
namespace {

class ChangeWalk : public kx::testing::ChangeWalkOf<Fs345Test> {
 protected:
  ChangeWalk() : ChangeWalkOf(openDay()) {}
  static sim::Options openDay() {
    sim::Options o;
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[Daruma FS-345]\r\nTerminalAberto=1\r\nNReducoes=4\r\n";
  }
  std::size_t printerItems() const override { return simulator.journalCount("ITEM"); }
  std::vector<std::int64_t> printerPayments() const override {
    return kx::testing::PaymentsInJournal(simulator.journal());
  }
  bool printerCouponOpen() const override { return simulator.doc() != sim::Doc::kNone; }
  std::int64_t printerGrandTotal() const override { return simulator.grandTotal(); }
  std::string printerTrail() const override {
    std::string out;
    for (const auto& r : simulator.requests()) out += std::to_string(r.command) + "\n";
    return out;
  }
};

TEST_P(ChangeWalk, PaidOnceWithChange) { walkWithAFaultOnEverySend(); }

INSTANTIATE_TEST_SUITE_P(Faults, ChangeWalk, kx::testing::ChangeWalkFaults(),
                         kx::testing::ChangeWalkFaultName);

}  // namespace
}  // namespace fs345drv
