// ecffs345.d32 against the Daruma simulator on a real pseudo-terminal,
// through kxhost's fiscal steps: what a technician does with darumasim and
// kxhost --fiscal, here in one process on the virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/daruma_simulator.h"
#include "kx/testing/fiscal_steps.h"
#include "kx/testing/pty_link.h"
#include "kx/testing/virtual_clock.h"

namespace {

TEST(Fs345OnPtyTest, TheDriverOpensTheDayAndSellsACouponThroughThePty) {
  kx::testing::VirtualClock clock;
  auto link = kx::testing::openPtyLink(1, clock);
  ASSERT_NE(link, nullptr);
  kx::testing::daruma::Simulator printer(*link);
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[Daruma FS-345]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
  setup.stagedFiles = {"ecffs345.d32"};
  kx::testing::CheckoutFixture checkout(setup);

  std::ostringstream out;
  ASSERT_EQ(kx::testing::runFiscalModule(checkout.path("ecffs345.d32"),
                                         {"abre", "abrecaixa", "cupom", "estado", "fecha"}, out),
            0)
      << out.str();
  EXPECT_NE(out.str().find("cupom: fecha: 0"), std::string::npos) << out.str();
  EXPECT_TRUE(printer.dayOpen());
  EXPECT_EQ(printer.doc(), kx::testing::daruma::Doc::kNone);
  EXPECT_EQ(printer.journalCount("CUPOM"), 1u);
}

}  // namespace
