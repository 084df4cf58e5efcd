// The Bematech MP-25/50 lane against the Bematech simulator on a fake COM14,
// on the virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/bematech_simulator.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/mp2550_lane.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

// Plays a short fiscal day and compares the simulated printer's journal with the expected counts,
// then looks at the state file in the checkout folder. The setup names the port and the driver,
// and its port number has to agree with the fake port. The simulator runs with its default
// options.
kx::testing::CheckoutSetup lanesSetup() {
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[BematechFiscal3]\r\nPortaDeComunicacao=COM14:9600,N,8,1\r\nTestaDSR=0\r\n";
  setup.stagedFiles = {"ecfmp2550.d32"};
  return setup;
}

TEST(Mp2550Lane, ShortFiscalDay) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com14{14};
  kx::testing::bematech::Simulator printer(com14);
  kx::testing::CheckoutFixture checkout(lanesSetup());
  // Locals are destroyed in reverse order, so the lane goes first, while the folder, the printer
  // and the port still exist.
  auto lane = kx::testing::day::makeMp2550Lane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_EQ(printer.journalCount("ITEM"), 2u);
  EXPECT_EQ(printer.journalCount("PAGTO"), 2u);
  EXPECT_EQ(printer.journalCount("CUPOM"), 1u);
  EXPECT_EQ(printer.journalCount("VINCULADO"), 1u);
  EXPECT_EQ(printer.journalCount("SUPRIMENTO 5000"), 1u);
  EXPECT_EQ(printer.journalCount("LEITURAX"), 2u);
  EXPECT_EQ(printer.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(checkout.readFile("devstat.ini").find("Aberto=0"), std::string::npos);
}

}  // namespace
