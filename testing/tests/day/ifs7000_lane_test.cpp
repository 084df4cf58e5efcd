// The Sweda IFS-7000 lane against the Sweda simulator on a fake COM11, on
// the virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/ifs7000_lane.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace {

using Kind = kx::testing::ifs::JournalEntry::Kind;

// Plays a short fiscal day and checks the simulated printer's journal, its total and its drawer,
// then the state file in the checkout folder. The driver finds the simulator through the port
// number in the ini file, which has to match the fake port. The drawer is checked after the last
// step, so it must still be open then.
TEST(Ifs7000Lane, ShortFiscalDayWithReceiptsAndTheDrawer) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com11{11};
  kx::testing::ifs::Simulator printer(com11);
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM11:9600,N,8,1\r\nGaveta=1\r\n";
  setup.stagedFiles = {"ecfifs7000.d32"};
  kx::testing::CheckoutFixture checkout(setup);
  auto lane = kx::testing::day::makeIfs7000Lane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_EQ(printer.count(Kind::kItem), 2u);
  EXPECT_EQ(printer.count(Kind::kPayment), 2u);
  EXPECT_EQ(printer.count(Kind::kLine, "COMPROVANTE CARTAO"), 1u);
  // Two of these documents are expected although the day has a single reduction.
  EXPECT_EQ(printer.count(Kind::kDocument, "N.FISCAL"), 2u);
  EXPECT_EQ(printer.count(Kind::kDocument, "REDUCAO "), 1u);
  // The total is a whole number of cents, so 1900 stands for 19.00.
  EXPECT_EQ(printer.value("GT"), 1900);
  EXPECT_TRUE(printer.drawerOpen());
  EXPECT_NE(checkout.readFile("devstat.ini").find("TerminalAberto=0"), std::string::npos);
}

}  // namespace
