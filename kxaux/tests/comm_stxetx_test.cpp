// STX/ETX block transfer, through the fake port and through a pty.
#include <cstring>
#include <string>
#include <vector>

#include "kx/testing/frame_device.h"
#include "serial_fixture.h"

namespace kxtest {
namespace {

using kx::testing::Bytes;
using kx::testing::bytesOf;
using kx::testing::FrameAnswer;
using kx::testing::FrameAnswerer;
using kx::testing::FrameSender;
using kx::testing::kAck;
using kx::testing::kNak;
using kx::testing::stxEtxFrame;
using kx::testing::stxEtxFrameWithCheck;

std::size_t countFrames(const Bytes& wire) {
  std::size_t n = 0;
  for (std::uint8_t b : wire) n += b == kx::testing::kStx ? 1 : 0;
  return n;
}

// ---- sending ----

using SendTest = LinkTest;

TEST_P(SendTest, WireCarriesStxDataEtxAndCheckAndTheCheckIsHandedBack) {
  FrameAnswerer device(*link);
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_SendSTXETX(port, "ABC", 0, &lrc, kTimeoutMs, 0), 0);
  EXPECT_EQ(lrc, 0x40);
  EXPECT_EQ(link->wire(), (Bytes{0x02, 'A', 'B', 'C', 0x03, 0x40}));
}

TEST_P(SendTest, CheckStartsFromTheCallersValueAndLengthLimitsTheData) {
  FrameAnswerer device(*link, {}, 0x10);
  std::uint8_t lrc = 0x10;
  EXPECT_EQ(KXAUX_SendSTXETX(port, "ABCDEF", 3, &lrc, kTimeoutMs, 0), 0);
  EXPECT_EQ(lrc, 0x10 ^ 0x40);
  ASSERT_EQ(device.frames().size(), 1u);
  EXPECT_TRUE(device.frames()[0].checkMatches);
  EXPECT_EQ(device.accepted(), std::vector<std::string>{"ABC"});
}

struct SendCase {
  const char* name;
  std::vector<FrameAnswer> answers;
  std::uint32_t flags;
  std::int32_t result;
  std::size_t frames;
};

class SendAnswers : public LinkTest {};

const SendCase kSendCases[] = {
    {"AckAtOnce", {FrameAnswer::ack()}, 0, 0, 1},
    {"NakThenAck", {FrameAnswer::nak(), FrameAnswer::ack()}, 0, 0, 2},
    {"NoAnswerThenAck", {FrameAnswer::nothing(), FrameAnswer::ack()}, 0, 0, 2},
    {"NakThreeTimes", {FrameAnswer::nak(), FrameAnswer::nak(), FrameAnswer::nak()}, 0, -2, 3},
    {"NeverAnswers",
     {FrameAnswer::nothing(), FrameAnswer::nothing(), FrameAnswer::nothing()},
     0,
     -1,
     3},
    {"AnswersLongAfterEveryTry",
     {FrameAnswer::late(20000), FrameAnswer::late(20000), FrameAnswer::late(20000)},
     0,
     -1,
     3},
    {"LastTryTimesOut", {FrameAnswer::nak(), FrameAnswer::nak(), FrameAnswer::nothing()}, 0, -1, 3},
    {"LastTryRefused",
     {FrameAnswer::nothing(), FrameAnswer::nothing(), FrameAnswer::nak()},
     0,
     -2,
     3},
    {"Junk", {FrameAnswer::junk(), FrameAnswer::junk(), FrameAnswer::junk()}, 0, -2, 3},
    {"StrayStx",
     {FrameAnswer::strayStx(), FrameAnswer::strayStx(), FrameAnswer::strayStx()},
     0,
     -2,
     3},
    {"NoAckWanted", {FrameAnswer::nothing()}, KXAUX_STXETX_NOACK, 0, 1},
};

TEST_P(SendAnswers, ResultAndTriesFollowTheDevicesAnswers) {
  for (const SendCase& c : kSendCases) {
    SCOPED_TRACE(c.name);
    link->clearWire();
    FrameAnswerer device(*link, c.answers);
    std::uint8_t lrc = 0;
    EXPECT_EQ(KXAUX_SendSTXETX(port, "12345", 0, &lrc, kTimeoutMs, c.flags), c.result);
    settle();
    EXPECT_EQ(device.frames().size(), c.frames);
    EXPECT_EQ(countFrames(link->wire()), c.frames);
    link->stopSending();
    KXAUX_FlushComm(port, 1);
  }
}

TEST_P(SendTest, EachTryWaitsTheWholeTimeOutForItsAnswer) {
  FrameAnswerer device(*link,
                       {FrameAnswer::nothing(), FrameAnswer::nothing(), FrameAnswer::nothing()});
  const std::uint32_t start = clock.now();
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_SendSTXETX(port, "X", 0, &lrc, kTimeoutMs, 0), -1);
  EXPECT_GE(clock.now() - start, 3 * kTimeoutMs);
}

// ---- receiving ----

using ReceiveTest = LinkTest;

TEST_P(ReceiveTest, GoodFrameIsStoredTerminatedAndAcknowledged) {
  FrameSender device(*link, {stxEtxFrame(bytesOf("HELLO"), 0x20)});
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  std::uint8_t lrc = 0x20;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 10, &lrc, kTimeoutMs, 0), 5);
  EXPECT_STREQ(buffer, "HELLO");
  EXPECT_EQ(lrc, kx::testing::lrcOf(bytesOf("HELLO"), 0x20));
  settle();
  EXPECT_EQ(device.answers(), Bytes{kAck});
}

TEST_P(ReceiveTest, DataBeyondTheMaximumIsCheckedButNotStored) {
  FrameSender device(*link, {stxEtxFrame(bytesOf("ABCD"))});
  char buffer[4] = {'#', '#', '#', '#'};
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 2, &lrc, kTimeoutMs, 0), 2);
  EXPECT_STREQ(buffer, "AB");
  EXPECT_EQ(buffer[3], '#');
  settle();
  EXPECT_EQ(device.answers(), Bytes{kAck});
}

TEST_P(ReceiveTest, BadCheckIsRefusedAndTheResentFrameTaken) {
  FrameSender device(*link,
                     {stxEtxFrameWithCheck(bytesOf("DATA"), 0x00), stxEtxFrame(bytesOf("DATA"))});
  char buffer[16];
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 15, &lrc, kTimeoutMs, 0), 4);
  EXPECT_STREQ(buffer, "DATA");
  settle();
  EXPECT_EQ(device.answers(), (Bytes{kNak, kAck}));
}

TEST_P(ReceiveTest, ThreeBadFramesFailAndTheLastIsAcknowledgedToStopTheDevice) {
  FrameSender device(*link, {stxEtxFrameWithCheck(bytesOf("DATA"), 0x00)});
  char buffer[16];
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 15, &lrc, kTimeoutMs, 0), -2);
  EXPECT_EQ(lrc, 0x00);
  settle();
  EXPECT_EQ(device.answers(), (Bytes{kNak, kNak, kAck}));
}

TEST_P(ReceiveTest, WithoutAnswersABadFrameFailsAtOnceAndAGoodOneIsNotAcknowledged) {
  FrameSender device(*link,
                     {stxEtxFrameWithCheck(bytesOf("DATA"), 0x00), stxEtxFrame(bytesOf("NEXT"))});
  char buffer[16];
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 15, &lrc, kTimeoutMs, KXAUX_STXETX_NOACK), -2);
  link->send(stxEtxFrame(bytesOf("NEXT")));
  lrc = 0;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 15, &lrc, kTimeoutMs, KXAUX_STXETX_NOACK), 4);
  EXPECT_STREQ(buffer, "NEXT");
  settle();
  EXPECT_TRUE(device.answers().empty());
}

TEST_P(ReceiveTest, SilenceIsATimeOut) {
  char buffer[16];
  std::uint8_t lrc = 0;
  const std::uint32_t start = clock.now();
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 15, &lrc, kTimeoutMs, 0), -1);
  EXPECT_GE(clock.now() - start, kTimeoutMs);
}

TEST_P(ReceiveTest, MissingCheckByteCountsAsABadFrame) {
  Bytes cut = stxEtxFrame(bytesOf("DATA"));
  cut.pop_back();
  FrameSender device(*link, {cut, stxEtxFrame(bytesOf("DATA"))});
  char buffer[16];
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 15, &lrc, kTimeoutMs, 0), 4);
  settle();
  EXPECT_EQ(device.answers(), (Bytes{kNak, kAck}));
}

TEST_P(ReceiveTest, NoiseAndAnEarlyEtxBeforeTheBlockAreSkippedWithoutWritingBeforeTheBuffer) {
  Bytes noisy = {'x', 0x03, 'y', 0x03};
  const Bytes frame = stxEtxFrame(bytesOf("OK"));
  noisy.insert(noisy.end(), frame.begin(), frame.end());
  FrameSender device(*link, {noisy});
  char area[24];
  std::memset(area, '#', sizeof area);
  char* buffer = area + 8;  // guard bytes before the buffer
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 8, &lrc, kTimeoutMs, 0), 2);
  EXPECT_STREQ(buffer, "OK");
  EXPECT_EQ(std::string(area, 8), std::string(8, '#'));
}

TEST_P(ReceiveTest, ALaterStxRestartsTheDataButNotTheCheck) {
  const Bytes wire = {0x02, 'A', 'B',  0x02,
                      'C',  'D', 0x03, static_cast<std::uint8_t>('A' ^ 'B' ^ 'C' ^ 'D')};
  FrameSender device(*link, {wire});
  char buffer[16];
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 15, &lrc, kTimeoutMs, 0), 2);
  EXPECT_STREQ(buffer, "CD");
}

struct EndlessCase {
  const char* name;
  Bytes pattern;
};

TEST_P(ReceiveTest, ADeviceThatNeverStopsSendingEndsAsATimeOut) {
  const EndlessCase cases[] = {
      {"NoiseWithoutStx", {'z'}},
      {"BlockWithoutEnd", {0x02, 'A', 'A', 'A', 'A', 'A', 'A', 'A'}},
      {"StxAfterStx", {0x02}},
  };
  for (const EndlessCase& c : cases) {
    SCOPED_TRACE(c.name);
    link->sendEndless(c.pattern);
    char buffer[17];
    std::uint8_t lrc = 0;
    EXPECT_EQ(KXAUX_ReceiveSTXETX(port, buffer, 16, &lrc, kTimeoutMs, 0), -1);
    link->stopSending();
    KXAUX_FlushComm(port, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Carriers, SendTest, ::testing::Values(Carrier::kFake, Carrier::kPty),
                         carrierName);
INSTANTIATE_TEST_SUITE_P(Carriers, SendAnswers, ::testing::Values(Carrier::kFake, Carrier::kPty),
                         carrierName);
INSTANTIATE_TEST_SUITE_P(Carriers, ReceiveTest, ::testing::Values(Carrier::kFake, Carrier::kPty),
                         carrierName);

}  // namespace
}  // namespace kxtest
