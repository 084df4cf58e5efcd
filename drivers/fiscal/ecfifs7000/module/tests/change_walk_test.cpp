// A coupon paid once with change due, with a fault on each of the printer's
// answers in turn (change_walk.h), on the Sweda IFS-7000.
#include "ifs_change_walk.h"
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

class ChangeWalk : public kx::testing::ifs::IfsChangeWalkOf<SwedaTest> {
 protected:
  ChangeWalk() : IfsChangeWalkOf(openDay()) {}
  static sim::Options openDay() {
    sim::Options o;
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[SwedaIF7000v1.00]\r\nTerminalAberto=1\r\nNOrdemInicial=1\r\n";
  }
};

TEST_P(ChangeWalk, PaidOnceWithChange) { walkWithAFaultOnEverySend(); }

INSTANTIATE_TEST_SUITE_P(Faults, ChangeWalk, kx::testing::ChangeWalkFaults(),
                         kx::testing::ChangeWalkFaultName);

}  // namespace
}  // namespace swedadrv
