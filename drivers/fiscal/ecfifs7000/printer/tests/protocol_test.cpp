// The "ESC ." exchange against the simulated printer: frames, answers, the
// refusal classes, the sequence check and the reset.
#include "printer_fixture.h"

namespace ifstest {
namespace {

using kx::testing::Bytes;
using Kind = sim::JournalEntry::Kind;

const std::string kItem =
    "0000000000001"
    "0001000"
    "000001000"
    "000000000100"
    "ARROZ                   "
    "T01";

TEST_F(PrinterTest, ARequestWithoutDataIsFiveBytes) {
  ASSERT_TRUE(protocol.shortStatus());
  EXPECT_EQ(com.wire(), (Bytes{0x1B, '.', '2', '3', '}'}));
  EXPECT_EQ(protocol.answerLength(), 12u);
  EXPECT_EQ(protocol.sequence(), 0);
  EXPECT_TRUE(protocol.paper());
}

TEST_F(PrinterTest, ADoneAnswerCarriesTheCountOfExecutedCommands) {
  ASSERT_TRUE(protocol.commandChecked(17, ""));
  ASSERT_TRUE(protocol.commandChecked(1, kItem.c_str()));
  EXPECT_EQ(protocol.sequence(), 2);
  EXPECT_EQ(simulator.count(Kind::kItem, "ARROZ"), 1u);
  EXPECT_TRUE(protocol.lastError().empty());
}

TEST_F(PrinterTest, BytesBeforeTheStartAreDroppedAndTraced) {
  simulator.inject({sim::FaultKind::kJunk, 23, 1, 1, "\x07z"});
  ASSERT_TRUE(protocol.shortStatus());
  EXPECT_TRUE(traced("PERDA: 07"));
  EXPECT_TRUE(traced("PERDA: 7A"));
}

TEST_F(PrinterTest, ALongAnswerKeepsItsFirst1023BytesAndTheAreaReadsZerosAfterALaterShortOne) {
  simulator.inject({sim::FaultKind::kOversized, 28});
  ASSERT_TRUE(protocol.command(28, nullptr));
  EXPECT_EQ(protocol.answerLength(), Protocol::kAnswerLimit);
  ASSERT_TRUE(protocol.shortStatus());
  for (std::size_t i = 12; i < Protocol::kAnswerArea; ++i) ASSERT_EQ(protocol.at(i), '0') << i;
}

TEST_F(PrinterTest, AStartOtherThanPlusOrMinusFailsAndResets) {
  simulator.inject({sim::FaultKind::kBrokenStart, 23});
  const auto before = now();
  EXPECT_FALSE(protocol.exchange(23, nullptr, 5000));
  EXPECT_LT(now() - before, 5000u);
  EXPECT_EQ(protocol.lastError(), kx::ecfifs7000::kNoAnswerText);
  EXPECT_EQ(protocol.commandCounter(), 1u);
  EXPECT_TRUE(traced("RESET HARD COM"));
}

TEST_F(PrinterTest, ARefusalWithAStateReportReadsThePaper) {
  simulator.setPaper(false);
  ASSERT_TRUE(protocol.shortStatus());
  EXPECT_FALSE(protocol.paper());
  EXPECT_EQ(protocol.lastError(), ".Sem Papel");
}

TEST_F(PrinterTest, AnInvalidCommandIsSentThreeTimesThenGivesUp) {
  simulator.inject({sim::FaultKind::kRefuse, 36, 1, 3, "ERRO-COMANDO INVALIDO"});
  EXPECT_FALSE(protocol.command(36, "S"));
  EXPECT_EQ(simulator.received().size(), 3u);
  EXPECT_EQ(protocol.errorClass(), 1);
}

TEST_F(PrinterTest, ANoEntryRefusalCancelsBeforeEachResend) {
  simulator.inject({sim::FaultKind::kRefuse, 36, 1, 2, "ERRO-TOTAL: NAO HOUVE LANCAMENTO"});
  EXPECT_TRUE(protocol.command(36, "S"));
  EXPECT_EQ(simulator.received(), (std::vector<std::string>{"36S", "05", "36S", "05", "36S"}));
}

TEST_F(PrinterTest, ANoEntryRefusalOnEverySendCancelsOnlyBeforeTheResends) {
  simulator.inject({sim::FaultKind::kRefuse, 36, 1, 3, "ERRO-TOTAL: NAO HOUVE LANCAMENTO"});
  EXPECT_FALSE(protocol.command(36, "S"));
  EXPECT_EQ(simulator.received(), (std::vector<std::string>{"36S", "05", "36S", "05", "36S"}));
}

TEST_F(PrinterTest, OtherRefusalsAreAnsweredWithThePrinterText) {
  EXPECT_TRUE(protocol.command(1, kItem.c_str()));
  EXPECT_FALSE(protocol.done());
  EXPECT_EQ(protocol.lastError(), "ERRO-CUPOM NAO ABERTO");
  EXPECT_EQ(protocol.errorClass(), 0);
}

// A lost answer, a broken one, a lost request: the short status tells
// whether the command ran, and it is never run twice.
TEST_F(PrinterTest, ACheckedCommandRunsOnceWhateverHappensToItsExchange) {
  const struct {
    sim::FaultKind kind;
    unsigned ranBefore;  // whether the printer ran it at the faulty send
  } cases[] = {
      {sim::FaultKind::kAnswerLost, 1}, {sim::FaultKind::kBrokenStart, 1},
      {sim::FaultKind::kSilent, 0},     {sim::FaultKind::kDsrLow, 0},
      {sim::FaultKind::kPowerLost, 0},
  };
  std::size_t sold = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ASSERT_TRUE(protocol.commandChecked(17, ""));
    const unsigned ran = simulator.timesRun(1);
    simulator.clearFaults();
    simulator.inject({c.kind, 1, 1, 1, {}, 2000});
    ASSERT_TRUE(protocol.commandChecked(1, kItem.c_str()));
    EXPECT_EQ(simulator.count(Kind::kItem, "ARROZ"), ++sold);
    EXPECT_EQ(simulator.timesRun(1), ran + 1);
    EXPECT_EQ(simulator.received().back().substr(0, 2), c.ranBefore ? "23" : "01");
    ASSERT_TRUE(protocol.commandChecked(5, nullptr));
  }
}

TEST_F(PrinterTest, TheSequenceCheckWrapsFrom9999ToZero) {
  for (const int start : {9998, 9999}) {
    SCOPED_TRACE(start);
    simulator.setSequence(start);
    ASSERT_TRUE(protocol.shortStatus());
    ASSERT_TRUE(protocol.commandChecked(17, ""));
    simulator.clearFaults();
    simulator.inject({sim::FaultKind::kAnswerLost, 1, 1});
    const unsigned ran = simulator.timesRun(1);
    ASSERT_TRUE(protocol.commandChecked(1, kItem.c_str()));
    EXPECT_EQ(simulator.timesRun(1), ran + 1);
    ASSERT_TRUE(protocol.commandChecked(5, nullptr));
  }
}

// A '-' answer too short to hold the printer's count is no state report:
// its count read '0000' from the empty area, and at the count's wrap that
// passed for the proof that a refused item had run.
TEST_F(PrinterTest, ARefusalWithoutTheCountIsNoProofThatACommandRan) {
  simulator.setSequence(9999);
  ASSERT_TRUE(protocol.shortStatus());
  ASSERT_EQ(protocol.sequence(), 9999);
  const struct {
    const char* name;
    Bytes answer;
  } cases[] = {
      {"a bare refusal", {'.', '-', '}'}},
      {"a refusal of six bytes", {'.', '-', 'X', '0', '0', '0', '}'}},
      {"a state report cut at its count", {'.', '-', 'P', '0', '0', '0', '0', '0', '}'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    com.onWire([&](std::uint8_t b) {
      if (b == '}') com.send(c.answer, 5);
    });
    EXPECT_FALSE(protocol.commandChecked(1, kItem.c_str()));
    EXPECT_EQ(protocol.sequence(), 9999);
  }
}

// A count that is not four digits is not taken: "9e99" read as a number
// that no int holds.
TEST_F(PrinterTest, ACountThatIsNotFourDigitsKeepsTheKnownOne) {
  simulator.setSequence(5);
  ASSERT_TRUE(protocol.shortStatus());
  const struct {
    const char* name;
    std::string answer;
    bool answered;
  } cases[] = {
      {"a done answer", ".+9e99}", true},
      {"a done answer with a sign", ".+-001}", true},
      {"a state report", ".-P000009e99}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    com.onWire([&](std::uint8_t b) {
      if (b == '}') com.send(Bytes(c.answer.begin(), c.answer.end()), 5);
    });
    EXPECT_EQ(protocol.exchange(17, nullptr, 5000), c.answered);
    EXPECT_EQ(protocol.sequence(), 5);
  }
  EXPECT_FALSE(protocol.shortStatus());
  EXPECT_EQ(protocol.sequence(), 5);
}

TEST_F(PrinterTest, AResetForgetsTheRegisterStamp) {
  ASSERT_TRUE(protocol.shortStatus());
  ASSERT_TRUE(protocol.shortStatus());
  protocol.stampCache();  // registers read at counter 3
  ASSERT_TRUE(protocol.cacheCurrent());
  simulator.inject({sim::FaultKind::kSilent, 23, 3});
  EXPECT_FALSE(protocol.exchange(23, nullptr, 1000));  // counter back to 1
  ASSERT_TRUE(protocol.shortStatus());
  ASSERT_TRUE(protocol.shortStatus());
  EXPECT_EQ(protocol.commandCounter(), 3u);
  EXPECT_FALSE(protocol.cacheCurrent());
}

TEST_F(PrinterTest, ABabblingLineDoesNotHoldTheExchangeForever) {
  com.sendEndless(kx::testing::bytesOf("x"));
  const auto before = now();
  protocol.exchange(23, nullptr, 2000);
  EXPECT_LT(now() - before, 10000u);
  com.stopSending();
}

// An answer whose start came and whose '}' never does: the bytes the line
// keeps sending after it are found by the fuzzing of the answers.
TEST_F(PrinterTest, AnAnswerThatNeverEndsFailsPastTwiceTheLongestAnswer) {
  const struct {
    const char* name;
    Bytes endless;
  } cases[] = {
      {"start and done, again and again", {'.', '+'}},
      {"a done answer's data without its end", {'.', '+', '0', '0', '0', '1'}},
      {"a refusal's text without its end", {'.', '-', 'E', 'R', 'R', 'O'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    com.onWire([&](std::uint8_t b) {
      if (b == '}') com.sendEndless(c.endless);
    });
    const auto before = now();
    // Should the exchange never end, the line falls silent after a minute.
    clock.onRead([&](std::uint32_t tick) {
      if (tick - before > 60000) com.stopSending();
    });
    EXPECT_FALSE(protocol.exchange(28, nullptr, 5000));
    clock.onRead(nullptr);
    com.stopSending();
    // The drain, the request, the answer's start, then 2067 bytes at 9600
    // baud (about 2.2 s).
    EXPECT_LE(now() - before, 1000u + 5000u + 3000u);
  }
}

TEST_F(PrinterTest, APatientCommandTriesInFiveSecondSteps) {
  simulator.inject({sim::FaultKind::kSilent, 23, 1, 5});
  ASSERT_TRUE(protocol.commandPatient(23));
  EXPECT_EQ(simulator.received().size(), 6u);
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kSilent, 23, 1, 6});
  EXPECT_FALSE(protocol.commandPatient(23));
}

}  // namespace
}  // namespace ifstest
