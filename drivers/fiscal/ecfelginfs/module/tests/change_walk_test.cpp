// A coupon paid once with change due, with a fault on each of the printer's
// sends in turn (change_walk.h), on the Elgin/Mecaf printer.
#include "kx/testing/change_walk.h"
#include "elgin_fixture.h"

namespace elgindrv {
namespace {

class ChangeWalk : public kx::testing::ChangeWalkOf<ElginTest> {
 protected:
  ChangeWalk() : ChangeWalkOf(openDay()) {}
  static sim::Options openDay() {
    sim::Options o;
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[Procomp ECF-300x]\r\nTerminalAberto=1\r\nNReducoes=4\r\n";
  }
  std::size_t printerItems() const override { return simulator.journalCount("ITEM"); }
  std::vector<std::int64_t> printerPayments() const override {
    return kx::testing::PaymentsInJournal(simulator.journal());
  }
  bool printerCouponOpen() const override { return simulator.couponOpen(); }
  std::int64_t printerGrandTotal() const override { return simulator.grandTotal(); }
};

TEST_P(ChangeWalk, PaidOnceWithChange) { walkWithAFaultOnEverySend(); }

INSTANTIATE_TEST_SUITE_P(Faults, ChangeWalk, kx::testing::ChangeWalkFaults(),
                         kx::testing::ChangeWalkFaultName);

}  // namespace
}  // namespace elgindrv
