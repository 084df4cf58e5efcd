// A coupon and its linked receipt walked with one fault at every exchange in
// turn (ifs_coupon_walk.h), on the Sweda IFS-7000.
#include "ifs_coupon_walk.h"
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

class CouponWalk : public kx::testing::ifs::CouponWalkOf<SwedaTest> {
 protected:
  CouponWalk() : CouponWalkOf(openDay()) {}
  static sim::Options openDay() {
    sim::Options o;
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[SwedaIF7000v1.00]\r\nTerminalAberto=1\r\nNOrdemInicial=1\r\n";
  }
};

TEST_P(CouponWalk, NothingDoubledOrLost) { walkWithAFaultAtEveryExchange(); }

INSTANTIATE_TEST_SUITE_P(Faults, CouponWalk, kx::testing::ifs::WalkFaults(),
                         kx::testing::ifs::WalkFaultName);

}  // namespace
}  // namespace swedadrv
