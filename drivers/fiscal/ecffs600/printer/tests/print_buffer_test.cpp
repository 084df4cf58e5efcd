/*
 * Drives the line buffer against the simulated printer and checks both the text still waiting and
 * what the simulator has run. Lines stay local until a flush, so most tests look at buffered()
 * alone. The two that send lines first open a report and choose the report's print command. The
 * last test leaves the buffer and checks the decoding of registers.
 */
#include <gtest/gtest.h>

#include "kx/fiscal/messages.h"
#include "printer_fixture.h"

namespace fs600test {
namespace {

using BufferTest = PrinterTest;

// The twelve characters past column 48 are dropped, not wrapped to a second line.
TEST_F(BufferTest, LongLineIsCutToFortyEightColumns) {
  const std::string text(60, 'a');
  ASSERT_TRUE(commands.printLine(text.c_str(), IMP_FIMLINHA));
  EXPECT_EQ(commands.buffered(), std::string(48, 'a') + "\n");
}

TEST_F(BufferTest, PendingTextAndAlignment) {
  ASSERT_TRUE(commands.printLine("AB", 0));
  EXPECT_TRUE(commands.buffered().empty());
  // Ends the pending "AB"; without this the aligned text would be joined to it.
  ASSERT_TRUE(commands.printLine(nullptr, 0));
  ASSERT_TRUE(commands.printAligned("XY", IMP_DIREITA | IMP_FIMLINHA));
  ASSERT_TRUE(commands.printAligned("XY", IMP_CENTRALIZA | IMP_FIMLINHA));
  EXPECT_EQ(commands.buffered(), "AB\n" + std::string(46, ' ') + "XY\n" + std::string(23, ' ') +
                                     "XY" + std::string(23, ' ') + "\n");
}

TEST_F(BufferTest, HostBytesGoThroughThePrintTable) {
  ASSERT_TRUE(commands.printLine("A\xFF\xE7", IMP_FIMLINHA));
  for (const char c : commands.buffered()) EXPECT_LT(static_cast<std::uint8_t>(c), 0x7F);
}

// The buffer goes out before the line that would overflow it.
TEST_F(BufferTest, FullBufferIsSentFirst) {
  ASSERT_TRUE(link.command('F', kx::ecffs600::kOpenReport, "02", 10000));
  commands.setPrintCommand(kx::ecffs600::kReportLines);
  const std::string line(48, 'z');
  // Twelve lines of 49 bytes, newline included, make 588 and must fit; the thirteenth would make
  // 637 and forces the send.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(commands.printLine(line.c_str(), IMP_FIMLINHA));
  EXPECT_EQ(simulator.timesRun('F', 231), 0U);
  ASSERT_TRUE(commands.printLine(line.c_str(), IMP_FIMLINHA));
  EXPECT_EQ(simulator.timesRun('F', 231), 1U);
  EXPECT_EQ(commands.buffered(), line + "\n");
}

TEST_F(BufferTest, FailedSendKeepsTheLines) {
  ASSERT_TRUE(link.command('F', kx::ecffs600::kOpenReport, "02", 10000));
  commands.setPrintCommand(kx::ecffs600::kReportLines);
  ASSERT_TRUE(commands.printLine("LINHA", IMP_FIMLINHA));
  // The fault hits one send only, so the second flush succeeds with the same lines.
  simulator.inject({sim::FaultKind::kError, sim::Fs600Command('F', 231), 1, 1, 72});
  EXPECT_FALSE(commands.flush());
  EXPECT_EQ(commands.buffered(), "LINHA\n");
  ASSERT_TRUE(commands.flush());
  EXPECT_TRUE(commands.buffered().empty());
  // One copy on paper shows that the refused send printed nothing and the retry lost nothing.
  EXPECT_EQ(std::count(simulator.printed().begin(), simulator.printed().end(), "LINHA"), 1);
}

TEST_F(BufferTest, TaxTableAndClock) {
  ASSERT_TRUE(commands.readTaxRates());
  EXPECT_EQ(commands.rates()[0], 1800U);
  EXPECT_EQ(commands.rates()[3], 2500U);
  // A slot without a programmed rate reads as 0.
  EXPECT_EQ(commands.rates()[4], 0U);
  clock.setWall({2026, 3, 9, 14, 25, 7, 0, 1});
  REGTEMPO now{};
  ASSERT_TRUE(commands.readClock(&now));
  const unsigned year = now.date.year;
  EXPECT_EQ(year, 2026u);
  EXPECT_EQ(now.date.month, 3);
  EXPECT_EQ(now.date.day, 9);
  EXPECT_EQ(now.time.hour, 14);
  EXPECT_EQ(now.time.minute, 25);
  EXPECT_EQ(now.time.second, 7);
}

}  // namespace
}  // namespace fs600test
