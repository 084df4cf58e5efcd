// Status bytes, registers, rates, clock and the print line.
#include <vector>

#include "printer_fixture.h"

namespace elgintest {
namespace {

using namespace kx::ecfelginfs;

class CommandsTest : public PrinterTest {
 protected:
  CommandsTest() : PrinterTest(Rounding()) {}
  static sim::Options Rounding() {
    sim::Options o;
    o.rounds = true;
    return o;
  }
};

TEST_F(CommandsTest, StatusBytesFromHexText) {
  simulator.insertCheque(true);
  ASSERT_TRUE(commands.readStatus());
  EXPECT_TRUE(commands.bit(3, 0));
  EXPECT_TRUE(commands.bit(3, 2));
  EXPECT_TRUE(commands.bit(4, 2));
  EXPECT_FALSE(commands.bit(0, 0));
  ASSERT_TRUE(link.command(kCmdOpenCoupon, std::string_view{}, kOpenCouponMs));
  ASSERT_TRUE(commands.readStatus());
  EXPECT_TRUE(commands.bit(0, 0));
}

TEST_F(CommandsTest, RegistersAsNumbersAmountsAndText) {
  EXPECT_EQ(commands.registerNumber(kRegCoo), simulator.coo());
  EXPECT_EQ(commands.registerNumber(kRegCrz), simulator.crz());
  EXPECT_DOUBLE_EQ(*commands.registerAmount(kRegGrandTotal), simulator.grandTotal() / 100.0);
  EXPECT_EQ(commands.registerText(kRegSerial), "MC3002000417");
  EXPECT_FALSE(commands.registerNumber(77).has_value());
  EXPECT_EQ(link.errorNumber(), 7);
}

TEST_F(CommandsTest, RatesAreHeldUntilDropped) {
  const auto* rates = commands.rates();
  ASSERT_NE(rates, nullptr);
  EXPECT_EQ((*rates)[0], 1800u);
  EXPECT_EQ((*rates)[4], 0u);
  commands.rates();
  EXPECT_EQ(simulator.timesRun(kCmdRates), 1u);
  commands.dropRates();
  commands.rates();
  EXPECT_EQ(simulator.timesRun(kCmdRates), 2u);
}

TEST_F(CommandsTest, FailedRateReadLeavesNothingHeld) {
  simulator.inject({sim::FaultKind::kError, static_cast<int>(kCmdRates), 1, 1, 10});
  EXPECT_EQ(commands.rates(), nullptr);
  EXPECT_NE(commands.rates(), nullptr);
}

TEST_F(CommandsTest, PrintLineIs40ColumnsMaskedAndTranslated) {
  ASSERT_TRUE(link.command(kCmdReadingX, "1", kReadingMs));
  ASSERT_TRUE(commands.appendLine("TOTAL ", false));
  EXPECT_TRUE(simulator.requests().back().command == kCmdReadingX);
  ASSERT_TRUE(commands.appendLine("Ação", true));
  const auto& r = simulator.requests().back();
  EXPECT_EQ(r.command, kCmdPrintLine);
  ASSERT_EQ(r.params.size(), 41u);
  EXPECT_EQ(r.params.substr(0, 11), "0T@TAL Acao");
  EXPECT_EQ(simulator.printed().back().substr(0, 10), "T@TAL Acao");
}

// Day, month, two-digit year, hour, minute, second, in that order.
TEST_F(CommandsTest, ClockFields) {
  clock.setWall({2026, 3, 9, 14, 25, 7, 0, 1});
  const auto fields = commands.clock();
  ASSERT_TRUE(fields.has_value());
  const std::vector<int> got(fields->begin(), fields->end());
  EXPECT_EQ(got, (std::vector<int>{9, 3, 26, 14, 25, 7}));
}

}  // namespace
}  // namespace elgintest
