// The reading commands, the MFD probe and the print line against the simulator.
#include "kx/fiscal/messages.h"
#include "printer_fixture.h"

namespace fs345test {
namespace {

using kx::ecffs345::kCmdPrintLine;

class CommandsTest : public PrinterTest {};

TEST_F(CommandsTest, IdentifiesThePrinter) {
  ASSERT_TRUE(commands.identify());
  EXPECT_EQ(commands.identity().serial, "DA345001");
  EXPECT_EQ(commands.identity().version, "1.10");
  // The field is compared as a number, so the zeros that pad its four digits do not matter.
  EXPECT_EQ(commands.identity().ecfNumber, 7);
}

TEST_F(CommandsTest, ReadsTheClockOfThePrinter) {
  // The simulator answers from this wall clock. Hour, minute and second below 10 check that the
  // two-digit fields are split at the right places.
  clock.setWall({2026, 12, 17, 9, 8, 7, 0, 4});
  REGTEMPO t{};
  ASSERT_TRUE(commands.readClock(&t));
  const unsigned year = t.date.year;
  EXPECT_EQ(year, 2026u);
  EXPECT_EQ(t.date.month, 12);
  EXPECT_EQ(t.date.day, 17);
  EXPECT_EQ(t.time.hour, 9);
  EXPECT_EQ(t.time.minute, 8);
  EXPECT_EQ(t.time.second, 7);
}

TEST_F(CommandsTest, UnusedTaxSlotsStayZero) {
  ASSERT_TRUE(commands.readTaxRates());
  EXPECT_EQ(commands.taxRates()[0], 1800u);
  // Rates are percentages times 100, so this slot holds 25.00 percent. The slots checked below it
  // are unused and must read 0, not leftovers.
  EXPECT_EQ(commands.taxRates()[3], 2500u);
  EXPECT_EQ(commands.taxRates()[4], 0u);
  EXPECT_EQ(commands.taxRates()[15], 0u);
}

TEST_F(CommandsTest, CountersAndTotalsAreCachedUntilDropped) {
  ASSERT_TRUE(commands.readCounters());
  EXPECT_EQ(commands.counters().currentDocument, simulator.coo());
  EXPECT_EQ(commands.counters().reductions, simulator.crz());
  // The number of requests is the proof of caching: a second read that touched the line would
  // raise it, if only by its status polls.
  const auto before = simulator.requests().size();
  ASSERT_TRUE(commands.readCounters());
  EXPECT_EQ(simulator.requests().size(), before);
  // Forgets the loaded values, so the next read has to go to the printer again.
  commands.dropCaches();
  ASSERT_TRUE(commands.readCounters());
  EXPECT_GT(simulator.requests().size(), before);
}

TEST_F(CommandsTest, CouponAnswerCarriesDateAndGrandTotal) {
  ASSERT_TRUE(commands.readCoupon());
  EXPECT_EQ(commands.coupon().documentNumber, simulator.coo());
  const unsigned year = commands.coupon().date.year;
  EXPECT_EQ(year, 2026u);
  // The simulator keeps its grand total in cents while the driver returns currency units, hence
  // the division.
  EXPECT_DOUBLE_EQ(commands.coupon().grandTotal, simulator.grandTotal() / 100.0);
  EXPECT_FALSE(commands.coupon().open);
}

TEST_F(CommandsTest, ConfigurationWrittenBackAsRead) {
  ASSERT_TRUE(commands.readConfig());
  EXPECT_EQ(commands.config()[14], '9');
  // Changed in place in the block just read, so the write carries the printer's own values around
  // this one byte. The byte lies inside the part that writeConfig sends.
  commands.config()[5] = '1';
  ASSERT_TRUE(commands.writeConfig());
  EXPECT_EQ(simulator.config()[5], '1');
}

TEST_F(CommandsTest, OnlyAnMfdPrinterAnswersTheProbe) {
  // The default simulator has no MFD; both the result and the stored flag must say so.
  EXPECT_FALSE(commands.probeMfd());
  EXPECT_FALSE(commands.mfd());
}

class MfdTest : public PrinterTest {
 protected:
  MfdTest() : PrinterTest(mfdOptions()) {}
  // Static because it runs as an argument of the base constructor, before any part of the object
  // exists.
  static sim::Options mfdOptions() {
    sim::Options o;
    o.mfd = true;
    return o;
  }
};

TEST_F(MfdTest, ProbeAnswered) {
  EXPECT_TRUE(commands.probeMfd());
  EXPECT_TRUE(commands.mfd());
}

class PrintLineTest : public PrinterTest {
 protected:
  void SetUp() override {
    // The base set-up comes first: the command below needs the link it opens.
    PrinterTest::SetUp();
    ASSERT_TRUE(link.command(211, std::string_view{}, 45000));  // a document that takes lines
  }
  // Searches from the newest request back, because the status polls of the idle wait follow a
  // print line. Returns an empty text when no line was printed.
  std::string lastLine() const {
    for (auto r = simulator.requests().rbegin(); r != simulator.requests().rend(); ++r) {
      if (r->command == kCmdPrintLine) return {r->data.begin(), r->data.end()};
    }
    return {};
  }
};

TEST_F(PrintLineTest, LongLineIsCutToFortyColumnsAndEndsWithLf) {
  ASSERT_TRUE(commands.printLine(std::string(60, 'x').c_str(), IMP_FIMLINHA, false));
  // The line feed comes on top of the 40 columns: 60 characters in, 41 bytes out.
  EXPECT_EQ(lastLine(), std::string(40, 'x') + "\n");
}

TEST_F(PrintLineTest, TextsGatherUntilTheLineEnds) {
  ASSERT_TRUE(commands.printLine("abc", 0, false));
  EXPECT_EQ(simulator.timesRun(kCmdPrintLine), 0u);
  // The first call gave no alignment, yet the whole line moves right: 40 columns less 6 characters
  // leave 34 blanks.
  ASSERT_TRUE(commands.printLine("def", IMP_FIMLINHA | IMP_DIREITA, false));
  EXPECT_EQ(lastLine(), std::string(34, ' ') + "abcdef\n");
}

TEST_F(PrintLineTest, HighBytesGoThroughThePrintTableAndTotalIsMasked) {
  ASSERT_TRUE(commands.printLine("A\xC7\xC3O TOTAL \xFF", IMP_FIMLINHA, false));
  // The accented bytes become C and A, 0xFF becomes y, and the first O of TOTAL is replaced by @.
  // The line feed is added after both steps.
  EXPECT_EQ(lastLine(), "ACAO T@TAL y\n");
}

TEST_F(PrintLineTest, SkippedLinesSendNothing) {
  // A skipped call reports success and stores nothing, so "abc" does not turn up in the lines fed
  // below.
  ASSERT_TRUE(commands.printLine("abc", IMP_FIMLINHA, true));
  commands.feedLines(3, true);
  EXPECT_EQ(simulator.timesRun(kCmdPrintLine), 0u);
  commands.feedLines(2, false);
  // Each fed line is a request of its own, even when it has no text.
  EXPECT_EQ(simulator.timesRun(kCmdPrintLine), 2u);
}

}  // namespace
}  // namespace fs345test
