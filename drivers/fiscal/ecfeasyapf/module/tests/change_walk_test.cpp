// A coupon paid once with change due, with a fault on each of the printer's
// answers in turn (change_walk.h), on the Quattro Easy APF.
#include "ifs_change_walk.h"
#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

class ChangeWalk : public kx::testing::ifs::IfsChangeWalkOf<QuattroTest> {
 protected:
  ChangeWalk() : IfsChangeWalkOf(openDay()) {}
  static sim::Options openDay() {
    sim::Options o = quattro();
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[Quattro V01.02]\r\nTerminalAberto=1\r\nNOrdemInicial=1\r\n";
  }
};

TEST_P(ChangeWalk, PaidOnceWithChange) { walkWithAFaultOnEverySend(); }

INSTANTIATE_TEST_SUITE_P(Faults, ChangeWalk, kx::testing::ChangeWalkFaults(),
                         kx::testing::ChangeWalkFaultName);

}  // namespace
}  // namespace quattrodrv
