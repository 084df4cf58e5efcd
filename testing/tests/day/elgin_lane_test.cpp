// The Mecaf ECF-300x lane against the Mecaf simulator on a fake COM9, on the
// virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/elgin_lane.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/mecaf_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace {

// Plays a short fiscal day on a simulated printer and checks both records it leaves, the printer's
// journal and the state file in the checkout folder. The setup supplies the port settings and the
// one staged driver, and its COM9 has to stay the same as the number given to the fake port.
kx::testing::CheckoutSetup lanesSetup() {
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni =
      "[Procomp ECF-300x]\r\nPortaDeComunicacao=COM9:9600,N,8,1\r\nVerificaDSR=0\r\n";
  setup.stagedFiles = {"ecfelginfs.d32"};
  return setup;
}

TEST(ElginLane, ShortFiscalDay) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com9{9};
  kx::testing::mecaf::Simulator printer(com9);
  kx::testing::CheckoutFixture checkout(lanesSetup());
  auto lane = kx::testing::day::makeElginLane(checkout.folder());
  std::ostringstream out;
  // The assertion stops the test on a failed step and shows the lane's whole output.
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_EQ(printer.journalCount("ITEM"), 2u);
  EXPECT_EQ(printer.journalCount("PAGTO"), 2u);
  EXPECT_EQ(printer.journalCount("CUPOM"), 1u);
  EXPECT_EQ(printer.journalCount("VINCULADO"), 1u);
  EXPECT_EQ(printer.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(checkout.readFile("devstat.ini").find("TerminalAberto=0"), std::string::npos);
}

}  // namespace
