// ecfpos4000.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the POS-4000 simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include "kx/testing/fiscal_driver_test.h"
#include "kx/testing/pos4000_simulator.h"

namespace pos4000drv {

namespace sim = kx::testing::pos4000;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

class Pos4000Test : public kx::testing::FiscalDriverTest<sim::Simulator, sim::Options> {
 protected:
  explicit Pos4000Test(sim::Options options = {})
      : FiscalDriverTest("ecfpos4000.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\n";
  }
};

}  // namespace pos4000drv
