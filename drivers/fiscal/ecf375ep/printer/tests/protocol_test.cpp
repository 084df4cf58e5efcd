// The frame protocol against the simulated printer: frames, answers, blocks,
// tries and time-outs.
#include "printer_fixture.h"

namespace dataregistest {
namespace {

using kx::testing::Bytes;

TEST_F(PrinterTest, AFrameWithoutDataHasLengthZeroAndTheLetterAsChecksum) {
  ASSERT_TRUE(protocol.readStatus(true));
  const Bytes& wire = com.wire();
  ASSERT_GE(wire.size(), 5u);
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 5), (Bytes{0xFE, 1, 'R', 0, 'R'}));
  EXPECT_EQ(protocol.status().state, 'A');
  EXPECT_TRUE(protocol.status().paper);
  EXPECT_EQ(protocol.lastError(), 'K');
}

TEST_F(PrinterTest, TheChecksumSumsLetterLengthAndDataOnly) {
  ASSERT_TRUE(protocol.exec('U', "B"));
  const Bytes& wire = com.wire();
  // The status answer was acknowledged with 0x04 after nothing: the frame is first.
  ASSERT_GE(wire.size(), 6u);
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 6),
            (Bytes{0xFE, 1, 'U', 1, 'B', static_cast<std::uint8_t>('U' + 1 + 'B')}));
}

TEST_F(PrinterTest, TheSequenceByteAfter255IsOne) {
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(protocol.exec('M')) << i;
  EXPECT_EQ(protocol.sequence(), 1);
  EXPECT_EQ(simulator.received().back().sequence, 1);
  EXPECT_EQ(simulator.timesRun('M'), 256u);
}

TEST_F(PrinterTest, ARefusalEndsWithThePrinterErrorLetter) {
  simulator.inject({sim::FaultKind::kNak, 'O', 1, 1, 'X'});
  EXPECT_FALSE(protocol.exec('O', "0000000001"));
  EXPECT_EQ(protocol.lastError(), 'X');
  EXPECT_EQ(simulator.timesRun('O'), 0u);
}

TEST_F(PrinterTest, AMechanismFaultIsSentAgain) {
  simulator.inject({sim::FaultKind::kNak, 'M', 1, 2, 'p'});
  EXPECT_TRUE(protocol.exec('M'));
  EXPECT_EQ(simulator.timesRun('M'), 1u);
}

TEST_F(PrinterTest, ABusyPrinterIsAskedAgainUntilItTakesTheCommand) {
  simulator.inject({sim::FaultKind::kEndlessBusy, 'M', 1, 1, 'K', 600});
  ASSERT_TRUE(protocol.exec('M'));
  EXPECT_TRUE(protocol.exec('N'));
  EXPECT_EQ(simulator.timesRun('N'), 1u);
}

// A lost answer or a bad answer byte: the frame goes again with the same
// sequence byte, which the printer answers without running it again.
TEST_F(PrinterTest, AFrameTriedAgainAfterALostAnswerRunsOnce) {
  const struct {
    sim::FaultKind kind;
    const char* name;
  } cases[] = {{sim::FaultKind::kAnswerLost, "answer lost"},
               {sim::FaultKind::kBadAnswerByte, "bad answer byte"}};
  unsigned expected = 0;
  for (const auto& c : cases) {
    simulator.clearFaults();
    simulator.inject({c.kind, 'N', simulator.timesRun('N') + 1});
    const int opensBefore = reopens;
    EXPECT_TRUE(protocol.exec('N')) << c.name;
    EXPECT_EQ(simulator.timesRun('N'), ++expected) << c.name;
    EXPECT_EQ(reopens, opensBefore + 1) << c.name << ": the port starts over";
    EXPECT_TRUE(simulator.received().back().repeat) << c.name;
  }
}

TEST_F(PrinterTest, APrinterThatNeverAnswersGivesErrorCommunication) {
  simulator.inject({sim::FaultKind::kSilent, 'M', 1, 2});
  const std::uint32_t start = now();
  EXPECT_FALSE(protocol.exec('M'));
  EXPECT_EQ(protocol.outcome(), kx::ecf375ep::kOutcomeNoAnswer);
  EXPECT_EQ(protocol.lastError(), kx::ecf375ep::kErrCommunication);
  EXPECT_GE(now() - start, 24000u) << "two tries of 12 s";
  EXPECT_LT(now() - start, 30000u) << "no second send after no answer at all";
}

TEST_F(PrinterTest, DsrLowOrPowerLostMidExchangeIsRecoveredByTheNextTry) {
  const sim::FaultKind kinds[] = {sim::FaultKind::kDsrLow, sim::FaultKind::kPowerLost};
  for (const auto kind : kinds) {
    simulator.clearFaults();
    const unsigned before = simulator.timesRun('M');
    simulator.inject({kind, 'M', simulator.timesRun('M') + 1, 1, 'K', 2000});
    EXPECT_TRUE(protocol.exec('M'));
    EXPECT_EQ(simulator.timesRun('M'), before + 1);
  }
}

TEST_F(PrinterTest, WaitDsrEndsAfterItsTime) {
  com.setModemStatus(0);
  const std::uint32_t start = now();
  EXPECT_FALSE(protocol.waitDsr(0));
  EXPECT_GE(now() - start, 5000u);
  EXPECT_LT(now() - start, 5100u);
}

TEST_F(PrinterTest, WaitExecutedPollsWhileBusyAndGivesUpAtItsDeadline) {
  simulator.inject({sim::FaultKind::kEndlessBusy, 'M', 1, 1, 'K', 60000});
  ASSERT_TRUE(protocol.exec('M'));
  const std::uint32_t start = now();
  EXPECT_FALSE(protocol.waitExecuted(5000));
  EXPECT_GE(now() - start, 5000u);
  EXPECT_TRUE(protocol.status().busy);
}

// Blocks ---------------------------------------------------------------------------

TEST_F(PrinterTest, ABadBlockIsRefusedAndTakenWhenSentAgain) {
  simulator.inject({sim::FaultKind::kBadBlock, 'V', 1, 2});
  ASSERT_TRUE(layer.readTotals(true));
  EXPECT_TRUE(layer.totals().valid);
  EXPECT_EQ(simulator.timesRun('V'), 1u);
}

TEST_F(PrinterTest, ARepeatedBlockIsAcknowledgedAndSkipped) {
  simulator.inject({sim::FaultKind::kRepeatedBlock, 'm', 1});
  ASSERT_TRUE(layer.readUnits());
  EXPECT_EQ(protocol.fields().size(), 4u);
  EXPECT_EQ(simulator.timesRun('m'), 1u);
  EXPECT_EQ(simulator.received().size(), 1u) << "taken on the first try";
  EXPECT_EQ(layer.unitIndex("KG"), 2);
}

// A cut answer must not read as zero totals: it counts only whole.
TEST_F(PrinterTest, AnAnswerCutAfterItsFirstBlockIsAFailure) {
  simulator.inject({sim::FaultKind::kCutAnswer, 'V', 1, 2});
  EXPECT_FALSE(layer.readTotals(true));
  EXPECT_FALSE(layer.totals().valid);
  simulator.inject({sim::FaultKind::kCutAnswer, 'p', 1, 2});
  EXPECT_FALSE(layer.readTaxTotals());
  EXPECT_FALSE(layer.taxTable().known);
}

TEST_F(PrinterTest, AnAnswerCutOnceIsAskedAgainAndReadWhole) {
  simulator.inject({sim::FaultKind::kCutAnswer, 'p', 1, 1});
  ASSERT_TRUE(layer.readTaxTotals());
  EXPECT_EQ(layer.taxTable().rates.size(), 3u);
  EXPECT_EQ(simulator.timesRun('p'), 1u);
}

TEST_F(PrinterTest, BlocksPastTheBufferAreAcknowledgedButNotKept) {
  simulator.inject({sim::FaultKind::kOversized, 'p', 1});
  ASSERT_TRUE(layer.readTaxTotals());
  std::size_t stored = 0;
  for (const auto& f : protocol.fields()) stored += f.size() + 1;
  EXPECT_LE(stored, Protocol::kAnswerBuffer);
  EXPECT_EQ(protocol.answerLength(), Protocol::kCountedLimit);
  EXPECT_EQ(layer.taxTable().rates.size(), 3u);
  // The printer finished: the next command is understood.
  EXPECT_TRUE(protocol.readStatus(true));
}

// Babble before a block's start is skipped within one deadline, not one per
// byte skipped.
TEST_F(PrinterTest, ABabblingLineEndsTheReceiveOnTime) {
  com.send(Bytes(20000, 0x55));
  std::string data;
  bool last = false;
  const std::uint32_t start = now();
  EXPECT_EQ(protocol.receiveBlock(&data, 1000, 1, &last), -1);
  EXPECT_LT(now() - start, 4000u);
}

}  // namespace

namespace {

// A data block of kind 'D' holding "OK": its check byte is the sum of the
// kind, the length and the data (0x44 + 0x02 + 0x4F + 0x4B).
Bytes blockOk(std::uint8_t sequence, const Bytes& tail = {}) {
  Bytes block = {0xFE, sequence, 'D', 0x02, 'O', 'K', 0xE0};
  for (const std::uint8_t b : tail) block.push_back(b);
  return block;
}

}  // namespace

// Bytes between a block's check byte and its end mark are skipped within
// one deadline for them all (300 ms), not one per byte skipped.
TEST_F(PrinterTest, ALineThatBabblesAfterTheCheckByteEndsTheBlockOnTime) {
  com.send(blockOk(1));
  com.send(Bytes(5000, 0x55));  // some 5 s of babble, a byte each ms
  std::string data;
  bool last = false;
  const std::uint32_t start = now();
  EXPECT_EQ(protocol.receiveBlock(&data, 1000, 1, &last), -1);
  EXPECT_LT(now() - start, 1000u);
  // The block was refused with 0x06.
  ASSERT_FALSE(com.wire().empty());
  EXPECT_EQ(com.wire().back(), 0x06);
}

TEST_F(PrinterTest, AFewBytesBeforeTheEndMarkStillEndTheBlock) {
  const struct {
    std::uint8_t sequence;
    Bytes tail;
    bool last;
  } cases[] = {
      {1, {0x55, 0x55, 0x55, 0x0D}, false},
      {2, {0x55, 0x1A, 0x0D}, true},
  };
  for (const auto& c : cases) {
    com.send(blockOk(c.sequence, c.tail));
    std::string data;
    bool last = !c.last;
    EXPECT_EQ(protocol.receiveBlock(&data, 1000, 1, &last), 2);
    EXPECT_EQ(data, "OK");
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(com.wire().back(), 0x04);
  }
}

}  // namespace dataregistest
