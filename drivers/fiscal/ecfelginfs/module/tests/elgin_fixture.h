// ecfelginfs.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Mecaf simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include "kx/testing/fiscal_driver_test.h"
#include "kx/testing/mecaf_simulator.h"

namespace elgindrv {

namespace sim = kx::testing::mecaf;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

class ElginTest : public kx::testing::FiscalDriverTest<sim::Simulator, sim::Options> {
 protected:
  explicit ElginTest(sim::Options options = {})
      : FiscalDriverTest("ecfelginfs.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[Procomp ECF-300x]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n";
  }
  // Parameters of the requests of `command` the printer ran.
  std::vector<std::string> requestsOf(unsigned command) const {
    std::vector<std::string> out;
    for (const auto& r : simulator.requests()) {
      if (r.command == command && r.ran) out.push_back(r.params);
    }
    return out;
  }
};

}  // namespace elgindrv
