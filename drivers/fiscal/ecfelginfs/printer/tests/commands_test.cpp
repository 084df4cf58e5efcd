// Status bytes, registers, rates, clock and the print line.
#include <optional>
#include <string>
#include <vector>

#include "printer_fixture.h"

namespace elgintest {
namespace {

using namespace kx::ecfelginfs;

// Runs the command layer over a real Link against a simulated printer, so each value checked has
// passed through framing, sequence and check. The tests compare parsed results with the
// simulator's own state, and count its requests to tell a held value from a fresh read. The
// register limits instead use answers built by hand, to control the exact digits. The simulator is
// set up with its rounding option on.
class CommandsTest : public PrinterTest {
 protected:
  CommandsTest() : PrinterTest(Rounding()) {}
  // Static because it makes the base constructor's argument, before any part of this object
  // exists.
  static sim::Options Rounding() {
    sim::Options o;
    o.rounds = true;
    return o;
  }
};

// A register's digits beyond what its value can hold give no value: twenty
// nines read as an amount near 10^18 (four hundred as an infinite one), 2^32
// as a count wrapped to 0. Each row is the answer's text, sent in a frame
// with the request's sequence and its check.
TEST_F(CommandsTest, ARegisterOfMoreDigitsThanItsValueHoldsIsNoValue) {
  // The amount flag picks registerAmount or registerNumber; an empty value means the reader must
  // refuse the text.
  const struct {
    std::string text;
    bool amount;
    std::optional<double> value;
  } rows[] = {
      {std::string(19, '9'), true, std::nullopt},
      {std::string(400, '9'), true, std::nullopt},
      {"000000000000000000000000012345", true, 123.45},
      {"999999999999999999", true, 9999999999999999.99},
      {"4294967296", false, std::nullopt},
      {"4294967295", false, 4294967295.0},
      {"0000000000000000000000000007", false, 7.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    com.onWire([&](std::uint8_t b) {
      // The answer is built when the request's ETX passes, by which time link.sequence() is
      // already that of this request.
      if (b != kEtx) return;
      // Four filler characters after the status bring the text to offset 7, where the link starts
      // reading it.
      Bytes frame{kStx, link.sequence(), '+', '0', '0', '0', '0'};
      frame.append(row.text.begin(), row.text.end());
      frame.push_back(kEtx);
      frame.push_back(Check(frame));
      com.send({frame.begin(), frame.end()}, 5);
    });
    if (row.amount) {
      const auto amount = commands.registerAmount(kRegGrandTotal);
      EXPECT_EQ(amount.has_value(), row.value.has_value());
      // Both sides are tested, so a mismatch is reported above without reading an empty optional.
      if (amount && row.value) {
        EXPECT_DOUBLE_EQ(*amount, *row.value);
      }
    } else {
      const auto number = commands.registerNumber(kRegCoo);
      EXPECT_EQ(number.has_value(), row.value.has_value());
      if (number && row.value) {
        // A double holds every 32-bit count exactly, so 4294967295 survives the way back.
        EXPECT_EQ(*number, static_cast<std::uint32_t>(*row.value));
      }
    }
  }
}

TEST_F(CommandsTest, StatusBytesFromHexText) {
  simulator.insertCheque(true);
  ASSERT_TRUE(commands.readStatus());
  EXPECT_TRUE(commands.bit(3, 0));
  EXPECT_TRUE(commands.bit(3, 2));
  EXPECT_TRUE(commands.bit(4, 2));
  EXPECT_FALSE(commands.bit(0, 0));
  ASSERT_TRUE(link.command(kCmdOpenCoupon, std::string_view{}, kOpenCouponMs));
  // Read again because bit() looks at the stored bytes and does not ask the printer.
  ASSERT_TRUE(commands.readStatus());
  EXPECT_TRUE(commands.bit(0, 0));
}

TEST_F(CommandsTest, RegistersAsNumbersAmountsAndText) {
  EXPECT_EQ(commands.registerNumber(kRegCoo), simulator.coo());
  EXPECT_EQ(commands.registerNumber(kRegCrz), simulator.crz());
  // The simulator counts in cents, the register reader in whole units with two decimals.
  EXPECT_DOUBLE_EQ(*commands.registerAmount(kRegGrandTotal), simulator.grandTotal() / 100.0);
  EXPECT_EQ(commands.registerText(kRegSerial), "MC3002000417");
  EXPECT_FALSE(commands.registerNumber(77).has_value());
  // The refusal's number stays in the link after the reader has returned nullopt.
  EXPECT_EQ(link.errorNumber(), 7);
}

TEST_F(CommandsTest, RatesAreHeldUntilDropped) {
  const auto* rates = commands.rates();
  ASSERT_NE(rates, nullptr);
  // 1800 hundredths of a percent is a rate of 18%.
  EXPECT_EQ((*rates)[0], 1800u);
  EXPECT_EQ((*rates)[4], 0u);
  // Answered from the held array, so the simulator's count stays at 1.
  commands.rates();
  EXPECT_EQ(simulator.timesRun(kCmdRates), 1u);
  commands.dropRates();
  commands.rates();
  EXPECT_EQ(simulator.timesRun(kCmdRates), 2u);
}

TEST_F(CommandsTest, FailedRateReadLeavesNothingHeld) {
  simulator.inject({sim::FaultKind::kError, static_cast<int>(kCmdRates), 1, 1, 10});
  EXPECT_EQ(commands.rates(), nullptr);
  // The failed read did not mark the rates as held, so this call sends the command again and gets
  // them.
  EXPECT_NE(commands.rates(), nullptr);
}

TEST_F(CommandsTest, PrintLineIs40ColumnsMaskedAndTranslated) {
  ASSERT_TRUE(link.command(kCmdReadingX, "1", kReadingMs));
  ASSERT_TRUE(commands.appendLine("TOTAL ", false));
  // The first part does not end the line, so the last request is still the reading.
  EXPECT_TRUE(simulator.requests().back().command == kCmdReadingX);
  ASSERT_TRUE(commands.appendLine("Ação", true));
  const auto& r = simulator.requests().back();
  EXPECT_EQ(r.command, kCmdPrintLine);
  // One leading '0' and the 40 columns, padded with spaces after the text.
  ASSERT_EQ(r.params.size(), 41u);
  EXPECT_EQ(r.params.substr(0, 11), "0T@TAL Acao");
  EXPECT_EQ(simulator.printed().back().substr(0, 10), "T@TAL Acao");
}

// Day, month, two-digit year, hour, minute, second, in that order.
TEST_F(CommandsTest, ClockFields) {
  // Day 9 and month 3 differ, as do all the other fields, so a swapped order would show; the year
  // 2026 comes back as 26.
  clock.setWall({2026, 3, 9, 14, 25, 7, 0, 1});
  const auto fields = commands.clock();
  ASSERT_TRUE(fields.has_value());
  const std::vector<int> got(fields->begin(), fields->end());
  EXPECT_EQ(got, (std::vector<int>{9, 3, 26, 14, 25, 7}));
}

}  // namespace
}  // namespace elgintest
