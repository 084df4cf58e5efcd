// The Bematech MP-20 lane against the simulator's MP-20 dialect on a fake COM15,
// on the virtual clock.
#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/bematech_simulator.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/mp20_lane.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

// Plays a short fiscal day with a cash entry and a linked receipt, and checks it in the simulated
// printer's journal and in the state file. The setup gives the driver its port, which has to match
// the fake port's number, and the settings of its ini section. The simulator is told which dialect
// to speak, and the steps run before anything is counted.
kx::testing::CheckoutSetup lanesSetup() {
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni =
      "[BematechFiscal]\r\nPortaDeComunicacao=COM15:9600,N,8,1\r\nTestaDSR=0\r\n"
      "Mod 00=CARTAO\r\n";
  setup.stagedFiles = {"ecfmp20.d32"};
  return setup;
}

TEST(Mp20Lane, ShortFiscalDay) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com15{15};
  kx::testing::bematech::Options options;
  // The dialect has to be chosen before the simulator is built from these options.
  options.dialect = kx::testing::bematech::Mp20();
  kx::testing::bematech::Simulator printer(com15, options);
  kx::testing::CheckoutFixture checkout(lanesSetup());
  auto lane = kx::testing::day::makeMp20Lane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_EQ(printer.journalCount("ITEM"), 2u);
  EXPECT_EQ(printer.journalCount("PAGTO"), 2u);
  EXPECT_EQ(printer.journalCount("CUPOM"), 1u);
  EXPECT_EQ(printer.journalCount("VINCULADO"), 1u);
  EXPECT_EQ(printer.journalCount("SUPRIMENTO 5000"), 1u);
  // Two readings are expected, but a single reduction, which closes the day.
  EXPECT_EQ(printer.journalCount("LEITURAX"), 2u);
  EXPECT_EQ(printer.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(checkout.readFile("devstat.ini").find("Aberto=0"), std::string::npos);
}

}  // namespace
