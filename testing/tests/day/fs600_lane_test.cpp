// The Daruma FS-600 lane against the simulator's FS-600 protocol on a fake
// COM10, on the virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/daruma_fs600.h"
#include "kx/testing/day/fs600_lane.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

// Plays a short fiscal day that also moves cash in and out of the drawer, and checks it in the
// printer's journal and in the state file. The simulator listens on the fake port whose number the
// ini file gives to the driver. The journal is read only after every step has passed.
TEST(Fs600Lane, ShortFiscalDayWithCashInAndOut) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com10{10};
  kx::testing::daruma::Fs600Simulator printer(com10);
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[Daruma FS-600]\r\nPortaDeComunicacao=COM10:9600,N,8,1\r\n";
  setup.stagedFiles = {"ecffs600.d32"};
  kx::testing::CheckoutFixture checkout(setup);
  auto lane = kx::testing::day::makeFs600Lane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_EQ(printer.journalCount("ITEM"), 2u);
  // The text holds the payment's number and amount as well, so a payment under another number is
  // not counted.
  EXPECT_EQ(printer.journalCount("PAGTO 02 1900"), 1u);
  EXPECT_EQ(printer.journalCount("VINCULADO"), 1u);
  EXPECT_EQ(printer.journalCount("SUPRIMENTO 10000"), 1u);
  EXPECT_EQ(printer.journalCount("SANGRIA 4000"), 1u);
  EXPECT_EQ(printer.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(checkout.readFile("devstat.ini").find("TerminalAberto=0"), std::string::npos);
}

}  // namespace
