// The exchange against the simulated printer on a fake port: tries,
// acknowledgements both ways, intermediate and stray frames, the deadline
// of an exchange and the replies that do not count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/ecftmfb/link.h"
#include "kx/kxaux.h"
#include "kx/testing/epson_fb_simulator.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace sim = kx::testing::epson;
using kx::ecftmfb::Link;

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = KXAUX_OpenComm(-1, "COM1:38400,N,8,1", nullptr, 4096, 4096);
    ASSERT_GE(port, 0);
    link.attach(port);
  }
  void TearDown() override {
    link.detach();
    KXAUX_CloseComm(&port);
  }
  kx::ecftmfb::LinkHooks hooks() {
    kx::ecftmfb::LinkHooks h;
    h.error = [this](const char* line) { errors.emplace_back(line); };
    return h;
  }
  bool status() {
    link.fields().clear();
    return link.exec(0x0001, 0, 0);
  }
  std::size_t sentWithSequence(std::uint8_t sequence) const {
    std::size_t n = 0;
    for (const auto& r : simulator.requests()) n += r.sequence == sequence;
    return n;
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com{1};
  sim::Simulator simulator{com};
  std::vector<std::string> errors;
  Link link{hooks()};
  std::int32_t port = -1;
};

TEST_F(LinkTest, FirstCommandCarries82AndTheReplyIsRead) {
  link.fields().add("1");
  ASSERT_FALSE(link.execChecked(0x050D, 0, 0));
  EXPECT_EQ(link.sequence(), 0x82);
  EXPECT_EQ(link.lastError(), 0x090C);
  EXPECT_EQ(link.lastCommand(), 0x050D);
  link.fields().clear();
  link.fields().add("2");
  ASSERT_TRUE(link.execChecked(0x050D, 0, 0));
  EXPECT_EQ(link.field(1), "Cheque");
  EXPECT_EQ(link.field(2), "N");
  EXPECT_EQ(link.field(3), "");
}

struct TryCase {
  const char* name;
  sim::FaultKind kind;
  bool ok;
  unsigned sends;  // frames the printer saw with the command's sequence
};

class TryTest : public LinkTest, public ::testing::WithParamInterface<TryCase> {};

TEST_P(TryTest, ExchangeOutcome) {
  simulator.inject({GetParam().kind, 0x0001, 1, 1, 0, 3000});
  EXPECT_EQ(status(), GetParam().ok) << GetParam().name;
  EXPECT_EQ(sentWithSequence(0x82), GetParam().sends) << GetParam().name;
  if (!GetParam().ok) {
    EXPECT_EQ(link.lastError(), kx::ecftmfb::kCommFailure);
    EXPECT_EQ(link.lastErrorText(), kx::ecftmfb::kCommFailureText);
    EXPECT_EQ(link.lastCommand(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, TryTest,
                         ::testing::Values(
                             // NAK or no acknowledgement: the same frame again after 500 ms.
                             TryCase{"nak", sim::FaultKind::kNak, true, 2},
                             TryCase{"no ack", sim::FaultKind::kNoAck, true, 2},
                             // Acknowledged: never sent again, the reply is awaited or given up.
                             TryCase{"ack then silence", sim::FaultKind::kAckThenSilence, false, 1},
                             TryCase{"answer lost", sim::FaultKind::kAnswerLost, false, 1},
                             // The ACK lost after it ran: the frame again gets the kept reply.
                             TryCase{"ack lost", sim::FaultKind::kAckLost, true, 2},
                             TryCase{"bad check", sim::FaultKind::kBadCheck, true, 1},
                             TryCase{"stray frame", sim::FaultKind::kStray, true, 1},
                             TryCase{"intermediate frames", sim::FaultKind::kIntermediate, true, 1},
                             TryCase{"garbage", sim::FaultKind::kGarbage, true, 1},
                             TryCase{"huge reply", sim::FaultKind::kHugeReply, true, 1},
                             TryCase{"short reply", sim::FaultKind::kShortReply, false, 1}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

TEST_F(LinkTest, AckLostRunsTheCommandOnce) {
  simulator.inject({sim::FaultKind::kAckLost, 0x0707, 1, 1, 0, 0});
  link.fields().clear();
  ASSERT_TRUE(link.execChecked(0x0707, 1, 0));
  EXPECT_EQ(simulator.timesRun(0x0707), 1u);
  EXPECT_EQ(simulator.journalCount("GAVETA"), 1u);
}

TEST_F(LinkTest, ReplyWithBadSumIsNakedAtMostTwice) {
  simulator.inject({sim::FaultKind::kBadCheck, 0x0001, 1, 3, 0, 0});
  EXPECT_FALSE(status());
  EXPECT_EQ(sentWithSequence(0x82), 1u);
  std::size_t naks = 0;
  for (const std::uint8_t b : com.wire()) naks += b == 0x15;
  EXPECT_EQ(naks, 2u);
}

TEST_F(LinkTest, EndlessIntermediateFramesEndAtTheExchangeDeadline) {
  simulator.inject({sim::FaultKind::kEndless, 0x0001, 1, 1, 0, 600000});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(status());
  const std::uint32_t spent = clock.now() - start;
  EXPECT_LE(spent, 3u * 3000u + 1000u);
  // The next exchange's drain stops at its limit though the line babbles on.
  const std::uint32_t before = clock.now();
  status();
  EXPECT_LE(clock.now() - before, 2000u + 3u * 3000u + 2000u);
}

TEST_F(LinkTest, ShortReplyIsAFailedExchangeNotSuccess) {
  simulator.inject({sim::FaultKind::kShortReply, 0x0001, 1, 1, 0, 0});
  EXPECT_FALSE(status());
  EXPECT_EQ(link.lastError(), kx::ecftmfb::kCommFailure);
  EXPECT_FALSE(errors.empty());
}

TEST_F(LinkTest, HugeReplyKeepsTheFirstFields) {
  simulator.inject({sim::FaultKind::kHugeReply, 0x0402, 1, 1, 0, 0});
  link.fields().clear();
  ASSERT_TRUE(link.execChecked(0x0402, 0, 0));
  EXPECT_EQ(link.field(1), "EP0000123456");
  EXPECT_LE(link.reply().fields.size(), 100u);
}

TEST_F(LinkTest, SequenceGoesOnAndStartsOverAtAttach) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(status());
  EXPECT_EQ(link.sequence(), 0x84);
  link.attach(port);
  ASSERT_TRUE(status());
  EXPECT_EQ(link.sequence(), 0x82);
}

}  // namespace
