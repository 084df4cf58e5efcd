// The Sweda ST100 lane against the Sweda simulator on a fake COM12, on the
// virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/st100_lane.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/sweda_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace {

// Plays a short fiscal day and checks the simulated printer's journal and the state file in the
// checkout folder. The ini section gives the driver the number of the fake port where the
// simulator answers. A failed step ends the test before the journal is read.
TEST(St100Lane, ShortFiscalDay) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com12{12};
  kx::testing::sweda::Simulator printer(com12);
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[SwedaST100]\r\nPortaDeComunicacao=COM12:9600,N,8,1\r\n";
  setup.stagedFiles = {"ecfst100.d32"};
  kx::testing::CheckoutFixture checkout(setup);
  auto lane = kx::testing::day::makeSt100Lane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_EQ(printer.journalCount("ITEM"), 2u);
  // The coupon is paid in two parts, 1000 and 850, together 1850.
  EXPECT_EQ(printer.journalCount("PAGTO 1 1000"), 1u);
  EXPECT_EQ(printer.journalCount("PAGTO 2 850"), 1u);
  EXPECT_EQ(printer.journalCount("CUPOM"), 1u);
  // This amount is journaled apart from the coupon's payments.
  EXPECT_EQ(printer.journalCount("VALOR RECEBIMENTO 3000"), 1u);
  EXPECT_EQ(printer.journalCount("RELATORIO"), 1u);
  EXPECT_EQ(printer.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(checkout.readFile("devstat.ini").find("TerminalAberto=0"), std::string::npos);
}

}  // namespace
