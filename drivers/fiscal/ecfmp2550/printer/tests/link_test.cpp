// The frame, the acknowledgement windows, the answer and the status, against
// the simulator and a scripted device.
#include "printer_fixture.h"

namespace mp2550test {
namespace {

using kx::ecfmp2550::kNoAnswer;

class LinkTest : public LinkFixture {};

TEST_F(LinkTest, CommandWithoutParametersIsSevenBytes) {
  ASSERT_TRUE(link.execute(19, {}, 1000));
  const Bytes expected = {0x02, 0x04, 0x00, 0x1C, 19, 0x1C + 19, 0x00};
  EXPECT_EQ(com1.wire(), expected);
  EXPECT_EQ(link.st1(), 0);
  EXPECT_EQ(link.errorNumber(), 0);
  EXPECT_TRUE(link.executed());
}

TEST_F(LinkTest, TheSumCarriesIntoTheHighByte) {
  const std::string line(40, 'z');
  com1.clearWire();
  ASSERT_TRUE(link.execute(20, line + "\r\n", 1000));
  const Bytes& wire = com1.wire();
  ASSERT_EQ(wire.size(), 49u);
  const unsigned sum = 0x1C + 20 + 40 * 'z' + '\r' + '\n';
  EXPECT_EQ(wire[1], 46);
  EXPECT_EQ(wire[2], 0);
  EXPECT_EQ(wire[47], sum & 0xFF);
  EXPECT_EQ(wire[48], sum >> 8);
}

TEST_F(LinkTest, RefusedCommandKeepsStatusAndErrorNumber) {
  simulator.inject({sim::FaultKind::kRefused, 0, 1, 1, 47});
  EXPECT_FALSE(link.execute(0, {}, 1000));
  EXPECT_TRUE(link.answered());
  EXPECT_EQ(link.st2() & 1, 1);
  EXPECT_EQ(link.errorNumber(), 47);
  EXPECT_FALSE(simulator.couponOpen());
}

// NAK and silence are sent again, at most three sends; an ACK lost with the
// answer behind it is never sent again.
struct SendCase {
  const char* name;
  sim::FaultKind kind;
  unsigned times;
  bool ok;
  unsigned sends;
  unsigned runs;
};

class SendTest : public LinkFixture, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, SendsAndRuns) {
  const SendCase& c = GetParam();
  simulator.inject({c.kind, 0, 1, c.times});
  const std::uint32_t start = clock.now();
  EXPECT_EQ(link.execute(0, {}, 1000), c.ok);
  EXPECT_EQ(simulator.requests().size(), c.sends);
  EXPECT_EQ(simulator.timesRun(0), c.runs);
  if (c.sends > 1) {
    EXPECT_GE(clock.now() - start, 1500u * (c.sends - 1));
  }
  if (!c.ok) {
    EXPECT_EQ(link.errorNumber(), kNoAnswer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SendTest,
    ::testing::Values(SendCase{"nak_once", sim::FaultKind::kNak, 1, true, 2, 1},
                      SendCase{"silence_once", sim::FaultKind::kSilence, 1, true, 2, 1},
                      SendCase{"nak_thrice", sim::FaultKind::kNak, 3, false, 3, 0},
                      SendCase{"silence_thrice", sim::FaultKind::kSilence, 3, false, 3, 0},
                      SendCase{"ack_lost", sim::FaultKind::kAckLost, 1, true, 1, 1},
                      SendCase{"noise_before_ack", sim::FaultKind::kNoise, 1, true, 1, 1},
                      SendCase{"answer_lost", sim::FaultKind::kAnswerLost, 1, false, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, AnAnswerIsAwaitedAtLeastSevenSeconds) {
  simulator.inject({sim::FaultKind::kAnswerLost, 19});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(link.execute(19, {}, 500));
  EXPECT_GE(clock.now() - start, 7000u);
  EXPECT_LT(clock.now() - start, 9000u);
}

TEST_F(LinkTest, BytesThatNeverStopEndTheWaitWithoutSendingAgain) {
  script([this](const Bytes&) {
    com2.sendEndless({0x31});
    return Bytes{};
  });
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(raw.execute(19, {}, 500));
  com2.stopSending();
  EXPECT_EQ(frames, 1);
  EXPECT_LT(clock.now() - start, 30000u);
}

TEST_F(LinkTest, StatusWithoutErrorNumberReadsZero) {
  script([](const Bytes&) { return Bytes{0x06, 0x00, 0x00}; });
  EXPECT_TRUE(raw.execute(19, {}, 500));
  EXPECT_EQ(raw.errorNumber(), 0);
}

TEST_F(LinkTest, ShortDataAnswerFailsTheCommand) {
  // Five of nine grand-total bytes, then the status: the status must not be
  // taken for the rest of the amount.
  script([](const Bytes&) { return Bytes{0x06, 0x00, 0x00, 0x00, 0x12, 0x34, 0, 0, 0, 0}; });
  std::uint8_t answer[9] = {};
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(raw.execute(35, std::string(1, '\x03'), 9, answer, 500));
  EXPECT_GE(clock.now() - start, 7000u);
  EXPECT_EQ(raw.errorNumber(), kNoAnswer);
}

TEST_F(LinkTest, NonBcdValueFailsTheRead) {
  simulator.inject({sim::FaultKind::kNonBcd, 35});
  EXPECT_FALSE(link.readBcd(3, 9, 2).has_value());
  EXPECT_EQ(link.errorNumber(), kNoAnswer);
  const auto gt = link.readBcd(3, 9, 2);
  ASSERT_TRUE(gt.has_value());
  EXPECT_DOUBLE_EQ(*gt, 10000.00);
}

// The lines are looked at after a frame went unacknowledged, not before
// the first send: a printer that answers is taken; a silent one with the
// lines down ends the send after one window and the 1000 ms line wait.
TEST_F(LinkTest, LinesAreCheckedAfterAnUnacknowledgedSend) {
  link.setTestDsr(true);
  com1.setModemStatus(0);
  EXPECT_TRUE(link.execute(19, {}, 500));
  simulator.inject({sim::FaultKind::kSilence, 19, 1, 3});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(link.execute(19, {}, 500));
  EXPECT_GE(clock.now() - start, 1500u + 1000u);
  EXPECT_LT(clock.now() - start, 2 * 1500u);
  EXPECT_TRUE(traced("SINAL"));
}

// A byte the port refuses cuts the frame: the acknowledgement is waited
// for all the same, and the frame goes again whole.
TEST_F(LinkTest, ARefusedByteSendsTheFrameAgain) {
  link.setTraces(true);
  com1.failWrite(3);
  const std::uint32_t start = clock.now();
  ASSERT_TRUE(link.execute(19, {}, 500));
  EXPECT_GE(clock.now() - start, 1500u);
  EXPECT_TRUE(traced("Falha em MandaBloco"));
  EXPECT_EQ(simulator.timesRun(19), 1u);
}

TEST_F(LinkTest, StatusMarksAnOpenCoupon) {
  ASSERT_TRUE(link.execute(0, {}, 1000));
  std::uint8_t flags = 0;
  ASSERT_TRUE(link.readStatus(&flags));
  EXPECT_EQ(flags & 1, 1);
  EXPECT_EQ(link.st1() & 0x02, 0x02);
}

}  // namespace
}  // namespace mp2550test
