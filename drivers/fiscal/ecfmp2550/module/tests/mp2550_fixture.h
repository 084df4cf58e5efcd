// ecfmp2550.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Bematech simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/bematech_simulator.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_driver_test.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace mp2550drv {

namespace sim = kx::testing::bematech;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

inline sim::Options OpenDay() {
  sim::Options o;
  o.dayOpen = true;
  return o;
}

class Mp2550Test : public kx::testing::FiscalDriverTest<sim::Simulator, sim::Options> {
 protected:
  explicit Mp2550Test(sim::Options options = {})
      : FiscalDriverTest("ecfmp2550.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[BematechFiscal3]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n"
           "ImprimeCheque=1\r\n";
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

// A fixture whose printer and day state say the day is open.
class OpenDayTest : public Mp2550Test {
 protected:
  OpenDayTest() : Mp2550Test(OpenDay()) {}
  std::string devstatIni() const override {
    return "[BematechFiscal3]\r\nNOrdemInicial=90\r\nGTInicial=9000.00\r\nDataAbertura=17122026\r\n"
           "Aberto=1\r\n";
  }
};

}  // namespace mp2550drv
