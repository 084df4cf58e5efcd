// ecfst100.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Sweda simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_driver_test.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/sweda_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace st100drv {

namespace sim = kx::testing::sweda;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

class St100Test : public kx::testing::FiscalDriverTest<sim::Simulator, sim::Options> {
 protected:
  explicit St100Test(sim::Options options = {})
      : FiscalDriverTest("ecfst100.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[SwedaST100]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n";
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

}  // namespace st100drv
