// ecffs345.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Daruma simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include "kx/testing/daruma_simulator.h"
#include "kx/testing/fiscal_driver_test.h"

namespace fs345drv {

namespace sim = kx::testing::daruma;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

class Fs345Test : public kx::testing::FiscalDriverTest<sim::Simulator, sim::Options> {
 protected:
  explicit Fs345Test(sim::Options options = {})
      : FiscalDriverTest("ecffs345.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[Daruma FS-345]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n";
  }
  // Requests of `command` that reached the printer.
  std::vector<std::string> requestsOf(std::uint8_t command) const {
    std::vector<std::string> out;
    for (const auto& r : simulator.requests()) {
      if (r.command == command) out.emplace_back(r.data.begin(), r.data.end());
    }
    return out;
  }
};

}  // namespace fs345drv
