// The Logger II lane against the Logger II simulator on a fake COM7, on the
// virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/elgin2_lane.h"
#include "kx/testing/elgin_simulator.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

// Runs the lane's steps against a simulated printer and then counts the entries in its journal.
// The ini file gives the driver the number of the fake port, so both ends meet there. A failed
// step ends the test at once, because the counts would say little after it.
TEST(Elgin2Lane, ShortFiscalDay) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com7{7};
  kx::testing::elgin::Simulator printer(com7);
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[ecfelgin2]\r\nPortaDeComunicacao=COM7:115200,N,8,1\r\n";
  setup.stagedFiles = {"ecfelgin2.d32"};
  kx::testing::CheckoutFixture checkout(setup);
  auto lane = kx::testing::day::makeElgin2Lane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  const auto& j = printer.journal();
  // Searching back from position 0 can match only at the start of an entry, so one that merely
  // contains the text is not counted.
  const auto count = [&j](const std::string& start) {
    return std::count_if(j.begin(), j.end(),
                         [&](const std::string& e) { return e.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(count("item "), 2);
  EXPECT_EQ(count("pagamento "), 2);
  EXPECT_EQ(count("cupom encerrado"), 1);
  EXPECT_EQ(count("reducao Z"), 1);
  EXPECT_EQ(printer.integer("CRZ"), 11);
}

}  // namespace
