// The configuration dialog as a technician drives it, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "kx/platform/dialog.h"
#include "kx/testing/dialog_script.h"
#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

class QuattroDialogs : public QuattroTest {
 protected:
  std::int32_t configure(kx::testing::DialogSteps steps) {
    script.on(1, std::move(steps));
    return host->configure();
  }
  std::string ini() const { return checkout->readFile("korvanix.ini"); }
  bool iniHas(const std::string& line) const { return ini().find(line) != std::string::npos; }
  DialogScript script;
};

TEST_F(QuattroDialogs, OkStoresTheOptionsAndTheTimeOutInSeconds) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.title(),
                        "Configuração da Impressora Fiscal Quattro Easy APF V. 1.03/2.00");
              EXPECT_TRUE(d.checked(110));
              EXPECT_TRUE(d.checked(105));
              EXPECT_TRUE(d.checked(108));
              EXPECT_FALSE(d.checked(113));
              EXPECT_EQ(d.text(111), "30");
              d.click(112);
              d.click(108);
              d.click(113);
              d.type(111, "45");
              d.click(kIdOk);
            }),
            1);
  for (const char* line : {"Invertida=1", "DescricaoDetalhada=0", "UsaPesoDescricao=1",
                           "TimeOutRX=45000", "Gaveta=1"}) {
    EXPECT_TRUE(iniHas(line)) << line << "\n" << ini();
  }
}

// The dialog reopens the printer: the open coupon, its count of items and
// the sequence check go on.
TEST_F(QuattroDialogs, ConfiguringMidDayKeepsTheCouponGoing) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  HostItem item("X", "1", 1, 2.00, 'F');
  ASSERT_EQ(sell(item), 0);
  ASSERT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  simulator.inject({sim::FaultKind::kAnswerLost, 1, 2, 1});
  ASSERT_EQ(sell(item), 0) << errorText();
  ASSERT_EQ(close(HostSale(4.00, 0, {{0, 0, "", 4.00}})), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kItem), 2u);
  EXPECT_EQ(simulator.count(Kind::kDocument, " VENDAS "), 1u);
}

}  // namespace
}  // namespace quattrodrv
