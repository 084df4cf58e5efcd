// The exchange against the simulated printer: tries, rounds and EOT, NAK
// and status, WACK and the queue, CAN, answers with a bad check, and every
// fault the printer can show, each ending in a known result with no command
// run twice.
#include <algorithm>

#include "kx/ecfpos4000/block.h"
#include "printer_fixture.h"

namespace pos4000test {
namespace {

using kx::ecfpos4000::kErrCommunication;
using kx::ecfpos4000::kErrInvalidParameters;
using kx::ecfpos4000::kErrQueueFull;
using sim::Fault;
using sim::FaultKind;

constexpr std::uint8_t kLine = 130;
const std::vector<std::uint8_t> kLineData = {'O', 'L', 'A', '\r', '\n', 0};

// A reading X is left open so lines can be printed.
class ExchangeTest : public PrinterTest {
 protected:
  void openReport() { ASSERT_EQ(exec(160, {'.', 0}, true, 40000), ExecResult::kDone); }

  // The blocks of one command that reached the printer.
  std::vector<sim::ReceivedBlock> blocksOf(std::uint8_t command) const {
    std::vector<sim::ReceivedBlock> out;
    for (const auto& b : simulator.received()) {
      if (b.command == command) out.push_back(b);
    }
    return out;
  }
  unsigned count(std::uint8_t byte) const {
    return static_cast<unsigned>(std::count(com.wire().begin(), com.wire().end(), byte));
  }
};

TEST_F(ExchangeTest, ABlockWithCounterCountsItInItsLengthAndCheck) {
  com.clearWire();
  ASSERT_EQ(exec(75, {'2', 10}), ExecResult::kDone);
  // SOH, sequence 1, command 75, n = 4, counter 1, data, checksum.
  const std::vector<std::uint8_t> expected = {
      0x01, 1, 75, 4, 1, 0, '2', 10, static_cast<std::uint8_t>(1 + 75 + 4 + 1 + '2' + 10)};
  ASSERT_GE(com.wire().size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), com.wire().begin()));
  EXPECT_EQ(simulator.lineSpacing(), 10);
}

TEST_F(ExchangeTest, SequenceMovesOnEveryBlockAndCounterOnlyOnBlocksThatCarryIt) {
  ASSERT_TRUE(protocol.query(1));
  ASSERT_TRUE(protocol.query(133, std::vector<std::uint8_t>{1}, true));
  ASSERT_TRUE(protocol.query(2));
  EXPECT_EQ(protocol.sequence(), 3);
  EXPECT_EQ(protocol.counter(), 1);
  const auto& received = simulator.received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[1].sequence, 2);
  EXPECT_TRUE(received[1].hasCounter);
  EXPECT_EQ(received[1].counter, 1);
}

TEST_F(ExchangeTest, TheSequenceWrapsFrom255To0) {
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(protocol.query(2)) << i;
  EXPECT_EQ(protocol.sequence(), 0);
  EXPECT_EQ(simulator.received().back().sequence, 0);
  EXPECT_EQ(simulator.repeatsAcknowledged(), 0u);
}

TEST_F(ExchangeTest, ARefusedCommandLeavesThePrintersErrorAndClearsIt) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kNak, .command = kLine, .times = 0, .error = 43});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), 43);
  // Refused six times (two rounds of three), then the status and its clearing.
  EXPECT_EQ(blocksOf(kLine).size(), 6u);
  EXPECT_EQ(simulator.timesRun(kLine), 0u);
  EXPECT_EQ(simulator.timesRun(7), 1u);
  EXPECT_EQ(simulator.lastError(), 0);
}

TEST_F(ExchangeTest, AnErrorThatCannotBeClearedIsStillTheCommandsError) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kNak, .command = kLine, .times = 0, .error = 43});
  simulator.inject(Fault{.kind = FaultKind::kNak, .command = 7, .times = 0, .error = 1});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), 43);
  EXPECT_EQ(simulator.timesRun(7), 0u);
}

TEST_F(ExchangeTest, AnErrorAfterTheAckFailsTheCommand) {
  simulator.inject(Fault{.kind = FaultKind::kLineError100, .command = kLine});
  openReport();
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), 100);
  EXPECT_EQ(blocksOf(kLine).size(), 1u);
}

TEST_F(ExchangeTest, NoReplyAtAllIsSixSendsWithOneEotBetweenTheRounds) {
  simulator.inject(Fault{.kind = FaultKind::kPowerLost, .command = kLine, .durationMs = 60000});
  options.checkLines = false;  // the lines drop with the power; send anyway
  openReport();
  com.clearWire();
  const std::uint32_t start = now();
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  EXPECT_EQ(count(0x01), 6u);
  EXPECT_EQ(count(0x04), 1u);
  // Six ACK waits, four pauses inside the rounds and the EOT's two pauses.
  EXPECT_GE(now() - start, 12000u);
  EXPECT_LT(now() - start, 14000u);
}

TEST_F(ExchangeTest, AWackThatClearsIsSentAgainAndRuns) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kWack, .command = kLine, .times = 1});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(kLine), 1u);
  EXPECT_EQ(blocksOf(kLine).size(), 2u);
}

TEST_F(ExchangeTest, AFullQueueThatEmptiesGetsTheSameBlockAgain) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kWack, .command = kLine, .times = 6});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  const auto blocks = blocksOf(kLine);
  ASSERT_EQ(blocks.size(), 7u);
  // After six WACKs and the queue wait the identical block goes again, so
  // the printer can tell a repeat from a new command.
  for (const auto& b : blocks) {
    EXPECT_EQ(b.sequence, blocks[0].sequence);
    EXPECT_EQ(b.counter, blocks[0].counter);
  }
  EXPECT_EQ(blocks.back().reply, 0x06);
  EXPECT_EQ(simulator.timesRun(kLine), 1u);
}

TEST_F(ExchangeTest, AQueueThatStaysFullGivesQueueFull) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kWack, .command = kLine, .times = 0});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), kErrQueueFull);
  EXPECT_EQ(simulator.timesRun(kLine), 0u);
}

TEST_F(ExchangeTest, ACancelledBlockIsAnInternalParameterError) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kCan, .command = kLine});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), kErrInvalidParameters);
  EXPECT_EQ(blocksOf(kLine).size(), 1u);
}

TEST_F(ExchangeTest, AnAnswerWithABadCheckIsRefusedAndReadAgain) {
  simulator.inject(Fault{.kind = FaultKind::kBadAnswerCheck, .command = 1, .times = 2});
  ASSERT_TRUE(protocol.query(1));
  EXPECT_EQ(protocol.lastAnswer().data[0], 3);
  EXPECT_EQ(count(0x15), 2u);
  EXPECT_EQ(simulator.received().size(), 1u);
}

TEST_F(ExchangeTest, ThreeBadAnswersEndTheTryAndTheQueryAsksAgain) {
  simulator.inject(Fault{.kind = FaultKind::kBadAnswerCheck, .command = 1, .times = 3});
  ASSERT_TRUE(protocol.query(1));
  EXPECT_EQ(count(0x15), 3u);
  EXPECT_EQ(simulator.received().size(), 2u);
}

TEST_F(ExchangeTest, ALostAckMakesARepeatThatIsNotRunAgain) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kAckLost, .command = kLine});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(kLine), 1u);
  EXPECT_EQ(simulator.repeatsAcknowledged(), 1u);
  EXPECT_EQ(std::count(simulator.printed().begin(), simulator.printed().end(), "OLA"), 1);
}

// No ACK came to any of the six tries, yet the printer ran the line: when
// the caller sends it again it goes as the same block, which the printer
// knows as a repeat.
TEST_F(ExchangeTest, ACommandSentAgainAfterNoReplyIsTheSameBlock) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kAckLost, .command = kLine, .times = 6});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  ASSERT_EQ(simulator.timesRun(kLine), 1u);
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(kLine), 1u);
  EXPECT_EQ(std::count(simulator.printed().begin(), simulator.printed().end(), "OLA"), 1);
  // A line that differs is a new block.
  EXPECT_EQ(exec(kLine, {'O', 'I', '\r', '\n', 0}), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(kLine), 2u);
}

// Queries between the failure and the retry (the host asking for the
// status) do not make the retry a new block; a retry after a long run of
// other blocks is a new command with its own sequence.
TEST_F(ExchangeTest, AnUnansweredBlockIsKeptAcrossQueriesButNotAcrossALongRun) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kAckLost, .command = kLine, .times = 6});
  ASSERT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(protocol.query(2));
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(kLine), 1u);

  const std::vector<std::uint8_t> other = {'O', 'I', '\r', '\n', 0};
  simulator.inject(
      Fault{.kind = FaultKind::kAckLost, .command = kLine, .occurrence = 2, .times = 6});
  ASSERT_EQ(exec(kLine, other), ExecResult::kFailed);
  const std::uint8_t failedSequence = blocksOf(kLine).back().sequence;
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(protocol.query(2)) << i;
  EXPECT_EQ(exec(kLine, other), ExecResult::kDone);
  EXPECT_NE(blocksOf(kLine).back().sequence, failedSequence);
  EXPECT_FALSE(blocksOf(kLine).back().repeat);
}

TEST_F(ExchangeTest, ALostAckOnAQueryGetsTheAnswerAgain) {
  simulator.inject(Fault{.kind = FaultKind::kAckLost, .command = 133});
  ASSERT_TRUE(protocol.query(133, std::vector<std::uint8_t>{3}, true));
  EXPECT_EQ(protocol.lastAnswer().data[0], 3);
  EXPECT_EQ(simulator.repeatsAcknowledged(), 1u);
}

// The printer took the command but its status cannot be read: a failure
// (257). The same command sent again goes as the same block, which the
// printer knows as a repeat: it runs once. When the status could not be
// read because the power failed, the block sent again is first refused for
// the power failure the printer tells (234), and goes once more the same.
TEST_F(ExchangeTest, ACommandWhoseStatusCannotBeReadIsAFailureAndRunsOnce) {
  const struct {
    const char* name;
    Fault fault;
    std::vector<int> errors;  // of the failed sends, in order
  } cases[] = {
      {"status missing",
       Fault{.kind = FaultKind::kStatusMissing, .command = kLine, .times = 3},
       {kErrCommunication}},
      {"status corrupt",
       Fault{.kind = FaultKind::kStatusCorrupt, .command = kLine, .times = 3},
       {kErrCommunication}},
      {"power failure while the status is asked for",
       Fault{.kind = FaultKind::kPowerLost, .command = 3, .durationMs = 1500},
       {kErrCommunication, 234}},
  };
  openReport();
  unsigned lines = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> data = {'L', static_cast<std::uint8_t>('0' + lines), '\r', '\n',
                                            0};
    simulator.clearFaults();
    Fault f = c.fault;
    f.occurrence = simulator.newBlocks(static_cast<std::uint8_t>(f.command)) + 1;
    simulator.inject(f);
    std::size_t failedBlocks = 0;
    for (const int error : c.errors) {
      EXPECT_EQ(exec(kLine, data), ExecResult::kFailed);
      EXPECT_EQ(protocol.lastError(), error);
      EXPECT_EQ(simulator.timesRun(kLine), lines + 1);
      failedBlocks = failedBlocks == 0 ? blocksOf(kLine).size() : failedBlocks;
      clock.advance(2000);
    }
    const std::vector<std::uint8_t> failed = blocksOf(kLine)[failedBlocks - 1].data;
    const std::uint16_t failedCounter = blocksOf(kLine)[failedBlocks - 1].counter;

    EXPECT_EQ(exec(kLine, data), ExecResult::kDone);
    EXPECT_EQ(protocol.lastError(), 0);
    ++lines;
    EXPECT_EQ(simulator.timesRun(kLine), lines);
    EXPECT_TRUE(blocksOf(kLine).back().repeat);
    EXPECT_EQ(blocksOf(kLine).back().data, failed);
    EXPECT_EQ(blocksOf(kLine).back().counter, failedCounter);
  }
}

TEST_F(ExchangeTest, OneMissingStatusIsAskedAgain) {
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kStatusMissing, .command = kLine, .times = 1});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(kLine), 1u);
}

// A device that keeps talking must not hold the checkout: each try has one
// deadline, whatever arrives.
TEST_F(ExchangeTest, EndlessBytesInsteadOfAnAckEndInACommunicationError) {
  openReport();
  simulator.inject(
      Fault{.kind = FaultKind::kEndlessGarbage, .command = kLine, .durationMs = 600000});
  const std::uint32_t start = now();
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  EXPECT_LT(now() - start, 20000u);
  EXPECT_EQ(simulator.timesRun(kLine), 0u);
}

TEST_F(ExchangeTest, EndlessBytesInsteadOfAnAnswerEndTheQuery) {
  simulator.inject(Fault{
      .kind = FaultKind::kEndlessGarbage, .command = 1, .durationMs = 600000, .afterAck = true});
  const std::uint32_t start = now();
  EXPECT_FALSE(protocol.query(1));
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  EXPECT_LT(now() - start, 60000u);
}

TEST_F(ExchangeTest, DroppedLinesEndTheCommandAndTheNextOnePurgesFirst) {
  options.trace = true;
  openReport();
  simulator.inject(Fault{.kind = FaultKind::kDsrDropped, .command = kLine, .durationMs = 3000});
  const std::uint32_t start = now();
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  EXPECT_LT(now() - start, 2000u);
  EXPECT_NE(std::find(traces.begin(), traces.end(), "Terminal Not Ready"), traces.end());
  clock.advance(3000);
  traces.clear();
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  EXPECT_EQ(traces.front(), ">Protocolo: Comando 130");
  EXPECT_NE(std::find(traces.begin(), traces.end(), "Comm Reinicializada"), traces.end());
  EXPECT_EQ(simulator.timesRun(kLine), 1u);
}

// While the lines are down an answer comes after its ACK but is left
// unread; its bytes (the length of a tax rate's answer is 6, an ACK) must
// not pass for the reply to the next block, nor may the purge they ask for
// throw away the answers that follow once the lines are back.
TEST_F(ExchangeTest, AnAnswerLeftUnreadIsNotTakenForTheNextReply) {
  simulator.inject(Fault{.kind = FaultKind::kDsrDropped, .command = 6, .durationMs = 3000});
  EXPECT_FALSE(protocol.query(6));
  EXPECT_FALSE(protocol.query(36, std::vector<std::uint8_t>{20}, true));
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  // A sale outside a coupon: the printer refuses it.
  EXPECT_EQ(
      exec(193, {20, '1', 0, 'X', 0, 0, '1', ',', '0', '0', '0', 0, 'U', 0, '1', ',', '0', '0', 0}),
      ExecResult::kFailed);
  EXPECT_EQ(simulator.timesRun(193), 0u);
  clock.advance(3000);
  ASSERT_TRUE(protocol.query(36, std::vector<std::uint8_t>{20}, true));
  EXPECT_EQ(protocol.lastAnswer().command, 36);
  ASSERT_TRUE(protocol.query(6));
  EXPECT_EQ(protocol.lastAnswer().command, 6);
}

TEST_F(ExchangeTest, PowerLostMidDocumentIsReportedAndClearedWithoutRunningTwice) {
  openReport();
  ASSERT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  simulator.inject(Fault{.kind = FaultKind::kPowerLost, .command = kLine, .occurrence = 2});
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  clock.advance(3000);
  // Back on: the first command meets the power event, which is read and cleared.
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), 234);
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(kLine), 2u);
  EXPECT_EQ(simulator.docState(), sim::kDocReadingX);
}

TEST_F(ExchangeTest, TheAnswerKeepsTheRecordAsSent) {
  ASSERT_TRUE(protocol.query(10));
  const std::uint8_t* info = protocol.lastAnswer().data.data();
  EXPECT_EQ(info[0], 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 2), 5), "01.00");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 8), 8), "17122026");
}

TEST_F(ExchangeTest, AStaleAnswerAfterThePurgeIsSkipped) {
  ASSERT_TRUE(protocol.query(133, std::vector<std::uint8_t>{1}, true));
  simulator.inject(Fault{.kind = FaultKind::kStaleAnswer, .command = 6});
  ASSERT_TRUE(protocol.query(6));
  EXPECT_EQ(protocol.lastAnswer().command, 6);
  EXPECT_EQ(protocol.lastAnswer().length, 2);
}

TEST_F(ExchangeTest, ACommandWaitsForTheQueueWhenTheSettingSaysSo) {
  options.waitQueue = true;
  ASSERT_EQ(exec(160, {'.', 0}, true, 0, false), ExecResult::kDone);
  ASSERT_TRUE(protocol.query(2));
  EXPECT_EQ(protocol.lastAnswer().data[0], 0);
}

TEST_F(ExchangeTest, WithoutTheQueueWaitTheQueueMayStillBeBusy) {
  ASSERT_EQ(exec(160, {'.', 0}, true, 0, false), ExecResult::kDone);
  ASSERT_TRUE(protocol.query(2));
  EXPECT_EQ(protocol.lastAnswer().data[0], 1);
}

TEST_F(ExchangeTest, AStuckQueueEndsTheWait) {
  openReport();
  simulator.stallQueue(true);
  ASSERT_EQ(exec(kLine, kLineData, true, 0, false), ExecResult::kDone);
  const std::uint32_t start = now();
  EXPECT_FALSE(protocol.waitQueueEmpty(30000));
  EXPECT_LT(now() - start, 1000u);
}

TEST_F(ExchangeTest, TheTraceDumpsEachDirectionWhenTheTrafficTurns) {
  options.trace = true;
  ASSERT_TRUE(protocol.query(1));
  protocol.flushTrace();
  ASSERT_GE(dumps.size(), 2u);
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0], ">TX:5");  // SOH, sequence, command, length, check
  EXPECT_EQ(dumps[1], "<RX:7");  // the ACK and the answer block
  EXPECT_EQ(dumps[2], ">TX:1");  // its ACK
  EXPECT_EQ(traces.front(), ">Protocolo: Comando 1");
  EXPECT_EQ(traces[1], ">Recebe: Solicitada");
}

TEST_F(ExchangeTest, NothingIsTracedWhileTheTraceIsOff) {
  ASSERT_TRUE(protocol.query(1));
  protocol.flushTrace();
  EXPECT_TRUE(traces.empty());
  EXPECT_TRUE(dumps.empty());
}

TEST_F(ExchangeTest, DataThatDoesNotFitABlockIsRefusedBeforeAnyByteIsSent) {
  com.clearWire();
  const std::vector<std::uint8_t> tooLong(254, 'A');
  EXPECT_EQ(exec(kLine, tooLong), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), kErrInvalidParameters);
  EXPECT_FALSE(protocol.query(133, tooLong, true));
  EXPECT_TRUE(com.wire().empty());
  EXPECT_EQ(protocol.sequence(), 0);
  const std::vector<std::string> logged = {"Comando 130: dados demais para um bloco (254)",
                                           "Comando 133: dados demais para um bloco (254)"};
  EXPECT_EQ(errors, logged);
}

// The host's idle callback runs inside every wait for a byte.
TEST_F(ExchangeTest, WaitsGoThroughTheDriversWaitStep) {
  unsigned idle = 0;
  unsigned armed = 0;
  kx::ecfpos4000::ProtocolHooks h;
  h.yield = [&](std::uint32_t* deadline, int set) {
    if (set != 0) {
      ++armed;
      if (*deadline != 0) *deadline += KXAUX_GetCurrentTime();
      return 0;
    }
    if (*deadline != 0 && static_cast<std::int32_t>(KXAUX_GetCurrentTime() - *deadline) > 0) {
      return 1;
    }
    ++idle;
    return 0;
  };
  Protocol own(h, options);
  own.attach(port);
  simulator.inject(Fault{.kind = FaultKind::kAckLost, .command = 1});
  ASSERT_TRUE(own.query(1));
  EXPECT_GT(armed, 3u);
  EXPECT_GT(idle, 100u);  // a second without its ACK, polled
}

// The tick counter wraps every 49.7 days; waits across the wrap keep their length.
class WrapTest : public PrinterTest {
 protected:
  WrapTest() : PrinterTest({}, 0xFFFFF000u) {}
};

TEST_F(WrapTest, TriesAndWaitsAcrossTheTickWrap) {
  ASSERT_EQ(exec(160, {'.', 0}, true, 40000), ExecResult::kDone);
  simulator.inject(Fault{.kind = FaultKind::kWack, .command = kLine, .times = 6});
  const std::uint32_t start = now();
  EXPECT_EQ(exec(kLine, kLineData), ExecResult::kDone);
  EXPECT_GE(now() - start, 6000u);  // six WACKs, their pauses and the EOT
  EXPECT_LT(now(), start);          // the counter wrapped meanwhile
  EXPECT_EQ(simulator.timesRun(kLine), 1u);
}

// ---- a printer that never answers ----

class SilentPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
    port = KXAUX_OpenComm(-1, "COM1:9600,E,8,1", nullptr, 2048, 2048);
    ASSERT_GE(port, 0);
    protocol.attach(port);
  }
  void TearDown() override { KXAUX_CloseComm(&port); }

  kx::testing::VirtualClock clock{1000};
  kx::testing::FakeSerialPort com{1};
  kx::ecfpos4000::ProtocolOptions options;
  Protocol protocol{{}, options};
  std::int32_t port = -1;
};

TEST_F(SilentPrinterTest, AQueryWithoutAnAckGivesUpAfterOneSendCommand) {
  EXPECT_FALSE(protocol.query(2));
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  // Six blocks of five bytes and the EOT between the rounds.
  EXPECT_EQ(com.wire().size(), 6u * 5u + 1u);
  EXPECT_EQ(std::count(com.wire().begin(), com.wire().end(), 0x04), 1);
}

TEST_F(SilentPrinterTest, AnAckWithoutAnAnswerAsksThreeTimes) {
  // Acknowledges every block (five bytes each here), answers nothing.
  com.onWire([&](std::uint8_t) {
    if (com.wire().size() % 5 == 0) com.send({0x06});
  });
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(protocol.query(2));
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  EXPECT_EQ(com.wire().size(), 3u * 5u);
  // Each answer awaited 4 s; silence gets no NAK.
  EXPECT_GE(clock.now() - start, 12000u);
}

}  // namespace
}  // namespace pos4000test
