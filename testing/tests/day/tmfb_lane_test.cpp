// The Epson FB lane against the Epson FB simulator on a fake COM13, on the
// virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/tmfb_lane.h"
#include "kx/testing/epson_fb_simulator.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

kx::testing::CheckoutSetup lanesSetup() {
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[ecftmfb]\r\nPortaDeComunicacao=COM13:38400,N,8,1\r\n";
  setup.stagedFiles = {"ecftmfb.d32"};
  return setup;
}

TEST(TmFbLane, ShortFiscalDay) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com13{13};
  kx::testing::epson::Simulator printer(com13);
  kx::testing::CheckoutFixture checkout(lanesSetup());
  auto lane = kx::testing::day::makeTmFbLane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_EQ(printer.journalCount("ITEM"), 2u);
  EXPECT_EQ(printer.journalCount("DESCONTO 100"), 1u);
  EXPECT_EQ(printer.journalCount("PAGTO"), 2u);
  EXPECT_EQ(printer.journalCount("CUPOM"), 1u);
  EXPECT_EQ(printer.journalCount("VINCULADO"), 1u);
  EXPECT_EQ(printer.journalCount("REDUCAOZ"), 1u);
  EXPECT_FALSE(printer.dayOpen());
}

}  // namespace
