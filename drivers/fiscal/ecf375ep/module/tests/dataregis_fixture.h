// ecf375ep.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Dataregis simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include "kx/testing/dataregis_simulator.h"
#include "kx/testing/fiscal_driver_test.h"

namespace dataregisdrv {

namespace sim = kx::testing::dataregis;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;
using Kind = sim::JournalEntry::Kind;

class DataregisTest : public kx::testing::FiscalDriverTest<sim::Simulator, sim::Options> {
 protected:
  explicit DataregisTest(sim::Options options = {})
      : FiscalDriverTest("ecf375ep.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[DataregisFiscal4]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n";
  }
  void openDay() {
    ASSERT_EQ(abre(), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
    ASSERT_TRUE(simulator.dayOpen());
  }
};

}  // namespace dataregisdrv
