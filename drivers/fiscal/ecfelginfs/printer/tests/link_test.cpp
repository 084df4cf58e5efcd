// The frame, its check and sequence, the tries and the answer against the
// simulator.
#include "printer_fixture.h"

namespace elgintest {
namespace {

using kx::ecfelginfs::kCmdOpenCoupon;
using kx::ecfelginfs::kCmdRates;
using kx::ecfelginfs::kCmdStatus;
using kx::ecfelginfs::kErrNoAnswer;
using kx::testing::Bytes;

// Checks the link byte by byte and by its behaviour on a bad line, with a simulated printer at the
// other end of a fake serial port. Faults are injected for a given command, and the tests then
// look at the result, the error number, the traces and how often the printer really ran the
// command. Time is read from the test clock, which lets the waits of several seconds be checked
// against limits. The fixture's link is freshly opened, so a test's first command carries sequence
// 32.
class LinkTest : public PrinterTest {};

TEST_F(LinkTest, CommandWithoutParametersIsSevenBytesAndTheirXor) {
  ASSERT_TRUE(link.command(kCmdStatus, std::string_view{}, 1000));
  const Bytes& wire = com.wire();
  ASSERT_EQ(wire.size(), 8u);
  const Bytes expected = {0x02, 32, 0x1B, '$', '3', '2', 0x03};
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(wire[i], expected[i]) << i;
    // Worked out here without the link's own Check(); these seven bytes give 0x1F.
    x ^= expected[i];
  }
  EXPECT_EQ(wire[7], x);
  EXPECT_EQ(link.statusChar(), '+');
  // The five status bytes arrive as two hex characters each.
  EXPECT_EQ(link.answerText().size(), 10u);
}

TEST_F(LinkTest, SequenceRunsFrom32To127AndStartsOverAtOpening) {
  // 32 to 127 are 96 values, so the last of these commands carries 127 and the next one wraps.
  for (int i = 0; i < 96; ++i) ASSERT_TRUE(link.command(kCmdStatus, std::string_view{}, 1000));
  EXPECT_EQ(link.sequence(), 127);
  ASSERT_TRUE(link.command(kCmdStatus, std::string_view{}, 1000));
  EXPECT_EQ(link.sequence(), 32);
  // The last sequence was 32, so without the restart the next command would carry 33.
  link.attach(port);
  ASSERT_TRUE(link.command(kCmdStatus, std::string_view{}, 1000));
  EXPECT_EQ(link.sequence(), 32);
}

TEST_F(LinkTest, RefusalGivesThePrintersErrorNumber) {
  // Time-out 0 stands for the link's default of 40000 ms. A refusal is a valid answer, so it is
  // not tried again.
  EXPECT_FALSE(link.command(kx::ecfelginfs::kCmdEndNonFiscal, std::string_view{}, 0));
  EXPECT_EQ(link.statusChar(), '-');
  EXPECT_EQ(link.errorNumber(), 24);
}

// Every fault the line can bring: each costs a try, the same frame goes
// again, and the printer runs the command once.
struct TryCase {
  const char* name;
  sim::FaultKind kind;
};
// Each fault runs as a test of its own, so one that fails does not hide the others.
class LinkTryTest : public LinkTest, public ::testing::WithParamInterface<TryCase> {};

TEST_P(LinkTryTest, RecoversWithTheSameSequenceAndRunsOnce) {
  simulator.inject({GetParam().kind, static_cast<int>(kCmdOpenCoupon), 1, 1, 0, 1000});
  ASSERT_TRUE(link.command(kCmdOpenCoupon, std::string_view{}, 8000)) << GetParam().name;
  // The command succeeds for the caller although a try was lost, while the printer's count and
  // journal show it was carried out a single time.
  EXPECT_EQ(simulator.timesRun(kCmdOpenCoupon), 1u);
  EXPECT_EQ(simulator.journalCount("ABRE"), 1u);
  EXPECT_TRUE(simulator.couponOpen());
  // A repeat under a new sequence would look like a new command to the printer.
  for (const auto& r : simulator.requests()) EXPECT_EQ(r.sequence, 32);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkTryTest,
    ::testing::Values(TryCase{"silence", sim::FaultKind::kSilence},
                      TryCase{"nak", sim::FaultKind::kNak},
                      TryCase{"ack then silence", sim::FaultKind::kAckThenSilence},
                      TryCase{"answer lost", sim::FaultKind::kAnswerLost},
                      TryCase{"bad check", sim::FaultKind::kBadCheck},
                      TryCase{"wrong sequence", sim::FaultKind::kWrongSequence},
                      TryCase{"gap", sim::FaultKind::kGap},
                      TryCase{"dsr low", sim::FaultKind::kDsrLow},
                      TryCase{"power loss", sim::FaultKind::kPowerLoss}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names may hold only letters, digits and underscores, so "bad check" becomes
      // "bad_check".
      for (char& c : n) c = c == ' ' ? '_' : c;
      return n;
    });

TEST_F(LinkTest, BadCheckAndWrongSequenceAreTraced) {
  simulator.inject({sim::FaultKind::kBadCheck, static_cast<int>(kCmdRates)});
  simulator.inject({sim::FaultKind::kWrongSequence, static_cast<int>(kCmdStatus)});
  // Both commands recover by repeating, so the traces are what shows that a bad frame was seen and
  // refused.
  ASSERT_TRUE(link.command(kCmdRates, std::string_view{}, 5000));
  ASSERT_TRUE(link.command(kCmdStatus, std::string_view{}, 1000));
  EXPECT_TRUE(traced("Erro de CRC na Recepcao"));
  EXPECT_TRUE(traced("Erro de Sequencia na Recepcao"));
}

TEST_F(LinkTest, ThreeFailedTriesGive255) {
  simulator.inject({sim::FaultKind::kSilence, static_cast<int>(kCmdStatus), 1, 3});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(link.command(kCmdStatus, std::string_view{}, 1000));
  EXPECT_EQ(link.errorNumber(), kErrNoAnswer);
  // Three receives of at least 5 s and two pauses of 2 s.
  EXPECT_GE(clock.now() - start, 19000u);
  // A fourth try would add another pause and receive, 7 s more, and pass this limit.
  EXPECT_LT(clock.now() - start, 22000u);
}

TEST_F(LinkTest, AnAckThenAnotherAckIsARefusalWith255) {
  // Two acknowledgement frames, the second where the answer should be.
  simulator.inject({sim::FaultKind::kAckThenSilence, static_cast<int>(kCmdStatus)});
  // A complete acknowledgement frame: sequence 32 matches the command below, ACK stands in the
  // status place and the check comes to 0x27. Being valid, it ends the command at once instead of
  // costing a try.
  com.send(
      kx::testing::Bytes{0x02, 32, 0x06, 0x03, static_cast<std::uint8_t>(0x02 ^ 32 ^ 0x06 ^ 0x03)},
      50);
  EXPECT_FALSE(link.command(kCmdStatus, std::string_view{}, 1000));
  EXPECT_EQ(link.errorNumber(), kErrNoAnswer);
}

// A line that sends without end never ends the frame: the wait for it ends
// with the command's time-out instead of holding the checkout.
TEST_F(LinkTest, FrameWithoutEtxIsBoundedByTheCommandsTimeOut) {
  simulator.inject({sim::FaultKind::kNoEtx, static_cast<int>(kCmdStatus), 1, 1, 0, 600000});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(link.command(kCmdStatus, std::string_view{}, 1000));
  // Three receives of 5 s and two pauses of 2 s make 19 s, which leaves room for the byte waits.
  EXPECT_LT(clock.now() - start, 30000u);
  EXPECT_EQ(link.errorNumber(), kErrNoAnswer);
}

TEST_F(LinkTest, DsrLowStopsSendingAtOnce) {
  link.setVerifyDsr(true);
  com.setModemStatus(0);
  EXPECT_FALSE(link.command(kCmdStatus, std::string_view{}, 1000));
  EXPECT_TRUE(traced("Terminal NOT READY"));
  // The terminal is asked before the first byte of every try, so nothing at all goes out.
  EXPECT_TRUE(com.wire().empty());
}

TEST_F(LinkTest, WithAckFramesTheAnswerFollowsTheAck) {
  // A second simulator speaks on COM2 with acknowledgement frames.
  kx::testing::FakeSerialPort com2{2};
  sim::Options o;
  o.ackFrame = true;
  sim::Simulator acking(com2, o);
  std::int32_t p2 = KXAUX_OpenComm(-1, "COM2:9600,N,8,1", nullptr, 2048, 2048);
  ASSERT_GE(p2, 0);
  // With no hooks set, this link waits through KXAUX_Yield and writes no traces.
  kx::ecfelginfs::Link l2{{}};
  l2.attach(p2);
  EXPECT_TRUE(l2.command(kCmdStatus, std::string_view{}, 1000));
  // '+' and not ACK: the status is that of the second frame, which replaced the acknowledgement's.
  EXPECT_EQ(l2.statusChar(), '+');
  // Detaching only makes the link forget the port; closing it is left to the caller, and comes
  // after so that the link never holds a closed handle.
  l2.detach();
  KXAUX_CloseComm(&p2);
}

}  // namespace
}  // namespace elgintest
