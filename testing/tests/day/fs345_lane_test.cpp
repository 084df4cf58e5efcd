// The Daruma FS-345 lane against the Daruma simulator on a fake COM8, on
// the virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/daruma_simulator.h"
#include "kx/testing/day/fs345_lane.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

kx::testing::CheckoutSetup lanesSetup() {
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[Daruma FS-345]\r\nPortaDeComunicacao=COM8:9600,N,8,1\r\n";
  setup.stagedFiles = {"ecffs345.d32"};
  return setup;
}

TEST(Fs345Lane, ShortFiscalDay) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com8{8};
  kx::testing::daruma::Simulator printer(com8);
  kx::testing::CheckoutFixture checkout(lanesSetup());
  auto lane = kx::testing::day::makeFs345Lane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_EQ(printer.journalCount("ITEM"), 2u);
  EXPECT_EQ(printer.journalCount("CUPOM"), 1u);
  EXPECT_EQ(printer.journalCount("REDUCAOZ"), 1u);
  EXPECT_EQ(printer.dayTotal(), 0);  // the reduction started a new day's totals
  EXPECT_NE(checkout.readFile("devstat.ini").find("TerminalAberto=0"), std::string::npos);
}

}  // namespace
