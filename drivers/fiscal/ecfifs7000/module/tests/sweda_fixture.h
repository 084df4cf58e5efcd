// ecfifs7000.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Sweda simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/events.h"
#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_driver_test.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace swedadrv {

namespace sim = kx::testing::ifs;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;
using Kind = sim::JournalEntry::Kind;

class SwedaTest : public kx::testing::FiscalDriverTest<sim::Simulator, sim::Options> {
 protected:
  explicit SwedaTest(sim::Options options = {})
      : FiscalDriverTest("ecfifs7000.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n";
  }

  // The data of every request of `command` ("01".."46") in order.
  std::vector<std::string> requestsOf(const std::string& command) const {
    std::vector<std::string> out;
    for (const auto& r : simulator.received())
      if (r.compare(0, 2, command) == 0) out.push_back(r.substr(2));
    return out;
  }

  std::int32_t printText(const char* text, std::uint32_t flags = IMP_FIMLINHA) {
    return send(DrvFISCAL_ImprimeTexto, param(text), flags);
  }

  void openDay() {
    ASSERT_EQ(abre(), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
    ASSERT_TRUE(simulator.dayOpen());
  }
};

}  // namespace swedadrv
