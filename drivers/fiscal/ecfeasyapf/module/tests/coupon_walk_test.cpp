// A coupon and its linked receipt walked with one fault at every exchange in
// turn (ifs_coupon_walk.h), on the Quattro Easy APF.
#include "ifs_coupon_walk.h"
#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

class CouponWalk : public kx::testing::ifs::CouponWalkOf<QuattroTest> {
 protected:
  CouponWalk() : CouponWalkOf(openDay()) {}
  static sim::Options openDay() {
    sim::Options o = quattro();
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[Quattro V01.02]\r\nTerminalAberto=1\r\nNOrdemInicial=1\r\n";
  }
};

TEST_P(CouponWalk, NothingDoubledOrLost) { walkWithAFaultAtEveryExchange(); }

INSTANTIATE_TEST_SUITE_P(Faults, CouponWalk, kx::testing::ifs::WalkFaults(),
                         kx::testing::ifs::WalkFaultName);

}  // namespace
}  // namespace quattrodrv
