#include <gtest/gtest.h>

#include "printer_fixture.h"

namespace fs600test {
namespace {

using kx::ecffs600::AnswerCheck;
using kx::ecffs600::BuildRequest;
using kx::ecffs600::Bytes;

TEST(Fs600Frame, ReadingXRequestIsChecked) {
  const std::uint8_t data[] = {'0'};
  EXPECT_EQ(BuildRequest('F', 235, data), (Bytes{0x1C, 0x46, 0xEB, 0x30, 0x81, 0x00}));
}

TEST(Fs600Frame, AnswerCheckOfSevenZeros) {
  const Bytes zeros(7, '0');
  EXPECT_EQ(AnswerCheck(zeros), 0x07);
}

using LinkTest = PrinterTest;

TEST_F(LinkTest, CommandRunsAndStatusReadsFourteenDigits) {
  ASSERT_TRUE(link.command('F', kx::ecffs600::kReadingX, "0", kx::ecffs600::kReadingXMs));
  EXPECT_EQ(link.errorCode(), 0);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1U);
  ASSERT_TRUE(link.status());
  EXPECT_FALSE(link.statusBit(3, 8));  // the reading opened the day
  EXPECT_FALSE(link.statusBit(5, 1));  // the idle wait outlasted the busy time
}

TEST_F(LinkTest, PrinterErrorIsTheCodeOfTheAnswer) {
  simulator.inject({sim::FaultKind::kError, sim::Fs600Command('F', 235), 1, 1, 15});
  EXPECT_FALSE(link.command('F', 235, "0", 45000));
  EXPECT_EQ(link.errorCode(), 15);
}

TEST_F(LinkTest, WrongCheckByteFailsAGoodAnswer) {
  simulator.corruptAnswer(sim::Fs600Command('F', 235));
  EXPECT_FALSE(link.command('F', 235, "0", 45000));
  EXPECT_EQ(link.errorCode(), -1);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1U);  // it ran all the same
}

TEST_F(LinkTest, RegisterReadsItsNumberAndRejectsAnother) {
  ASSERT_TRUE(link.readRegister(kx::ecffs600::kRegCoo));
  EXPECT_EQ(link.valueNumber(), simulator.coo());
  ASSERT_TRUE(link.readRegister(kx::ecffs600::kRegSerial));
  EXPECT_EQ(link.valueText(20), "DA345001");
  ASSERT_TRUE(link.readIndexed(kx::ecffs600::kRegSlotTotal, "00"));
}

TEST_F(LinkTest, ShortStatusIsLoggedAndRetried) {
  simulator.inject({sim::FaultKind::kShortStatus, sim::kFs600Status, 1, 1});
  ASSERT_TRUE(link.status());
  EXPECT_TRUE(errorLogged("Erro em le_status() Tamanho = 13"));
}

TEST_F(LinkTest, BabblingLineEndsTheCommand) {
  simulator.inject({sim::FaultKind::kBabble, sim::Fs600Command('F', 235), 1, 1, 0, 600000});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(link.command('F', 235, "0", 45000));
  EXPECT_LT(clock.now() - start, 60000U);
}

// The drawer's answer is read up to its CR; a line that keeps sending
// without one (these bytes, over and over) must not hold the checkout.
TEST_F(LinkTest, ADrawerAnswerWithoutItsEndEndsWithinTheDrainLimit) {
  const Bytes endless{':', '0', '0', '0', '8', '5', '0', '0', '0', '8'};
  com.onWire([&](std::uint8_t b) {
    if (b == '0' && com.wire().size() == 5) com.sendEndless({endless.begin(), endless.end()});
  });
  const std::uint32_t start = clock.now();
  // Should the read never end, the line falls silent after a minute.
  clock.onRead([&](std::uint32_t tick) {
    if (tick - start > 60000) com.stopSending();
  });
  EXPECT_TRUE(link.openDrawer());
  clock.onRead(nullptr);
  com.stopSending();
  EXPECT_LE(clock.now() - start, kx::ecffs600::Link::kShortSendMs + 3000U);
}

// A register's value of more digits than a number holds is no number (it
// read past the largest one before). The answer, literally: ':', 0xC8, the
// register "056", twenty nines, CR and the check byte.
TEST_F(LinkTest, ARegisterOfTwentyDigitsIsNoNumber) {
  Bytes answer{':', 0xC8, '0', '5', '6'};
  answer.append(20, '9');
  answer += Bytes{0x0D, 0xCC};
  EXPECT_EQ(AnswerCheck(Bytes(answer.begin() + 1, answer.end() - 2)), 0xCC);
  com.onWire([&](std::uint8_t b) {
    if (b == 0) com.send({answer.begin(), answer.end()});
  });
  ASSERT_TRUE(link.readRegister(kx::ecffs600::kRegOpenDocument));
  EXPECT_EQ(link.valueText(30), std::string(20, '9'));
  EXPECT_FALSE(link.valueNumber().has_value());
  EXPECT_FALSE(link.valueAmount().has_value());
}

TEST_F(LinkTest, LostAnswerTimesOut) {
  simulator.inject({sim::FaultKind::kAnswerLost, sim::Fs600Command('C', 209), 1, 1});
  EXPECT_FALSE(link.command('C', 209, "1 OPERADOR", 5000));
  EXPECT_EQ(link.errorCode(), -1);
}

}  // namespace
}  // namespace fs600test
