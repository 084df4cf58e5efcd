// A coupon paid once with change due, with a fault on each of the printer's
// sends in turn (change_walk.h), on the Daruma FS-600.
#include "kx/testing/change_walk.h"
#include "fs600_fixture.h"

namespace fs600drv {
namespace {

class ChangeWalk : public kx::testing::ChangeWalkOf<Fs600Test> {
 protected:
  std::int32_t openTheDay() override { return send(DrvFISCAL_AbreCaixa); }
  std::size_t printerItems() const override { return simulator.journalCount("ITEM"); }
  std::vector<std::int64_t> printerPayments() const override {
    return kx::testing::PaymentsInJournal(simulator.journal());
  }
  bool printerCouponOpen() const override { return simulator.openDocument() != 0; }
  std::int64_t printerGrandTotal() const override { return simulator.grandTotal(); }
  std::string printerTrail() const override {
    std::string out;
    for (const auto& r : simulator.requests())
      out += std::string(1, r.letter) + std::to_string(r.number) + " " + r.data + "\n";
    return out;
  }
};

TEST_P(ChangeWalk, PaidOnceWithChange) { walkWithAFaultOnEverySend(); }

INSTANTIATE_TEST_SUITE_P(Faults, ChangeWalk, kx::testing::ChangeWalkFaults(),
                         kx::testing::ChangeWalkFaultName);

}  // namespace
}  // namespace fs600drv
