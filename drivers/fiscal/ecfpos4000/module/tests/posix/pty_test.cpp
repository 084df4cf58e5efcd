// ecfpos4000.d32 against the simulator on a real pseudo-terminal, through
// kxhost's fiscal steps: what a technician does with pos4000sim and kxhost
// --fiscal, here in one process on the virtual clock. The library opens the
// pty's slave through its termios backend, as it opens a serial port.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fiscal_steps.h"
#include "kx/testing/pos4000_pty.h"
#include "kx/testing/virtual_clock.h"

namespace {

using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;
using kx::testing::Pos4000OnPty;

CheckoutSetup driverOnCom1() {
  CheckoutSetup setup;
  // A pty keeps no parity bit and has no modem lines to check.
  setup.korvanixIni =
      "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nVerificaDSR=0\r\n";
  setup.stagedFiles = {"ecfpos4000.d32"};
  return setup;
}

TEST(Pos4000OnPtyTest, TheDriverOpensTheDayAndSellsAnItemThroughThePty) {
  kx::testing::VirtualClock clock;
  auto simulator = Pos4000OnPty::open(1, clock);
  ASSERT_NE(simulator, nullptr);
  EXPECT_EQ(simulator->variable(), "KX_COM1");
  EXPECT_EQ(simulator->device().rfind("/dev/", 0), 0u) << simulator->device();
  CheckoutFixture checkout(driverOnCom1());

  std::ostringstream out;
  ASSERT_EQ(kx::testing::runFiscalModule(checkout.path("ecfpos4000.d32"),
                                         {"abre", "abrecaixa", "cupom", "estado", "fecha"}, out),
            0)
      << out.str();
  EXPECT_NE(out.str().find("cupom: fecha: 0"), std::string::npos) << out.str();
  auto& printer = simulator->printer();
  EXPECT_TRUE(printer.dayOpen());
  EXPECT_EQ(printer.docState(), kx::testing::pos4000::kDocNone);
  EXPECT_EQ(printer.value("VENDABRUTA"), 100);  // the one item, in cents
  EXPECT_EQ(printer.repeatsAcknowledged(), 0u);

  std::ostringstream paper;
  simulator->showPrinted(paper);
  EXPECT_NE(paper.str().find("ITEM DE TESTE"), std::string::npos) << paper.str();
  // Shown once.
  std::ostringstream again;
  simulator->showPrinted(again);
  EXPECT_EQ(again.str(), "");
}

}  // namespace
