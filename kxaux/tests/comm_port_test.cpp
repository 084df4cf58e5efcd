// Opening, bytes, queues and modem lines against the fake port.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kx/kxaux.h"
#include "kx/platform/errors.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/frame_device.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace platform = kx::platform;
using kx::testing::Bytes;
using kx::testing::bytesOf;
using kx::testing::FakeSerialPort;
using kx::testing::VirtualClock;

// ---- opening and closing ----

class OpenTest : public ::testing::Test {
 protected:
  VirtualClock clock{1000};
  FakeSerialPort com1{1};
  FakeSerialPort com3{3};
  std::int32_t port = -1;

  void TearDown() override { KXAUX_CloseComm(&port); }
};

TEST_F(OpenTest, OpensThePortTheTextNamesAndConfiguresIt) {
  DCB dcb{};
  port = KXAUX_OpenComm(-1, "COM3:19200,E,7,2", &dcb, 0, 2048);
  ASSERT_GE(port, 0);
  EXPECT_TRUE(com3.isOpen());
  EXPECT_FALSE(com1.isOpen());

  const platform::SerialConfig& c = com3.config();
  EXPECT_EQ(c.baudRate, 19200u);
  EXPECT_EQ(c.parity, platform::kParityEven);
  EXPECT_EQ(c.byteSize, 7);
  EXPECT_EQ(c.stopBits, platform::kStopTwo);
  EXPECT_TRUE(c.binary);
  EXPECT_TRUE(c.parityCheck);
  EXPECT_TRUE(c.abortOnError);
  EXPECT_FALSE(c.outxCtsFlow);
  EXPECT_FALSE(c.outxDsrFlow);
  EXPECT_FALSE(c.dsrSensitivity);
  EXPECT_FALSE(c.txContinueOnXoff);
  EXPECT_FALSE(c.nullStrip);
  EXPECT_EQ(c.dtrControl, platform::kLineDisable);
  EXPECT_EQ(c.rtsControl, platform::kLineDisable);

  EXPECT_EQ(com3.inQueueSize(), 128u);
  EXPECT_EQ(com3.outQueueSize(), 2048u);
  ASSERT_TRUE(com3.timeoutsSet());
  EXPECT_EQ(com3.timeouts().readInterval, platform::kReadIntervalNone);
  EXPECT_EQ(com3.timeouts().readTotalMultiplier, 0u);
  EXPECT_EQ(com3.timeouts().readTotalConstant, 0u);
  EXPECT_EQ(com3.timeouts().writeTotalMultiplier, 0u);
  EXPECT_EQ(com3.timeouts().writeTotalConstant, 5000u);

  // The settings drop the lines; the library raises DTR, then RTS.
  ASSERT_GE(com3.lineChanges().size(), 3u);
  const auto& lines = com3.lineChanges();
  EXPECT_TRUE(lines[lines.size() - 2].dtr);
  EXPECT_FALSE(lines[lines.size() - 2].rts);
  EXPECT_TRUE(lines.back().dtr && lines.back().rts);

  EXPECT_EQ(dcb.DCBlength, 28u);
  EXPECT_EQ(dcb.wReserved, 2);
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fAbortOnError, 1u);
}

TEST_F(OpenTest, AnIndexOverridesThePortOfTheText) {
  DCB dcb{};
  port = KXAUX_OpenComm(0, "COM3:4800,O,8,1", &dcb, 1024, 1024);
  ASSERT_GE(port, 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_FALSE(com3.isOpen());
  EXPECT_EQ(com1.config().baudRate, 4800u);
  EXPECT_EQ(com1.config().parity, platform::kParityOdd);
  EXPECT_EQ(dcb.wReserved, 0);
}

TEST_F(OpenTest, WithoutATextThePortKeepsItsSettings) {
  port = KXAUX_OpenComm(2, "COM3:19200,E,7,2", nullptr, 1024, 1024);
  ASSERT_GE(port, 0);
  KXAUX_CloseComm(&port);
  port = KXAUX_OpenComm(2, nullptr, nullptr, 1024, 1024);
  ASSERT_GE(port, 0);
  EXPECT_EQ(com3.config().baudRate, 19200u);
  EXPECT_EQ(com3.config().byteSize, 7);
  EXPECT_TRUE(com3.timeoutsSet());
}

TEST_F(OpenTest, FailuresGiveTheirCodes) {
  struct Case {
    const char* name;
    std::int32_t index;
    const char* text;
    std::int32_t result;
  };
  const Case cases[] = {
      {"NotACommText", -1, "LPT1:9600", KXAUX_COMM_BADSETTINGS},
      {"BadParity", -1, "COM1:9600,X,8,1", KXAUX_COMM_BADSETTINGS},
      {"NothingNamesAPort", -1, nullptr, KXAUX_COMM_BADSETTINGS},
      {"NoSuchPort", -1, "COM9:9600,N,8,1", KXAUX_COMM_NOPORT},
      {"NoSuchPortByIndex", 8, nullptr, KXAUX_COMM_NOPORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KXAUX_OpenComm(c.index, c.text, nullptr, 1024, 1024), c.result);
  }
  EXPECT_EQ(com1.openCount(), 0u);
}

TEST_F(OpenTest, APortInUseCannotBeOpenedAgain) {
  port = KXAUX_OpenComm(-1, "COM1:9600,N,8,1", nullptr, 1024, 1024);
  ASSERT_GE(port, 0);
  EXPECT_EQ(KXAUX_OpenComm(-1, "COM1:9600,N,8,1", nullptr, 1024, 1024), KXAUX_COMM_NOPORT);
  com3.setOpenError(platform::kErrAccessDenied);
  EXPECT_EQ(KXAUX_OpenComm(-1, "COM3:9600,N,8,1", nullptr, 1024, 1024), KXAUX_COMM_NOPORT);
}

// A port that refuses the settings must not come back as a handle: it would
// talk at the wrong speed, and reads could block for ever.
TEST_F(OpenTest, RefusedSettingsAreAFailureAndThePortIsClosedAgain) {
  com3.refuseSettings(true);
  EXPECT_EQ(KXAUX_OpenComm(-1, "COM3:9600,N,8,1", nullptr, 1024, 1024), KXAUX_COMM_BADSETTINGS);
  EXPECT_EQ(com3.openCount(), 1u);
  EXPECT_FALSE(com3.isOpen());
}

TEST_F(OpenTest, CloseClearsBothQueuesClosesAndForgetsThePort) {
  port = KXAUX_OpenComm(-1, "COM3:9600,N,8,1", nullptr, 1024, 1024);
  ASSERT_GE(port, 0);
  EXPECT_EQ(KXAUX_CloseComm(&port), 1);
  EXPECT_EQ(port, -1);
  EXPECT_FALSE(com3.isOpen());
  ASSERT_EQ(com3.purges().size(), 2u);
  EXPECT_NE(com3.purges()[0].flags & platform::kPurgeTxClear, 0u);
  EXPECT_NE(com3.purges()[1].flags & platform::kPurgeRxClear, 0u);
  EXPECT_EQ(KXAUX_CloseComm(&port), 0);
  EXPECT_EQ(KXAUX_CloseComm(nullptr), 0);
}

// ---- bytes, queues and lines on an open port ----

class PortTest : public ::testing::Test {
 protected:
  VirtualClock clock{1000};
  FakeSerialPort device{2};
  std::int32_t port = -1;

  void SetUp() override {
    port = KXAUX_OpenComm(-1, "COM2:9600,N,8,1", nullptr, 1024, 1024);
    ASSERT_GE(port, 0);
  }
  void TearDown() override { KXAUX_CloseComm(&port); }
};

TEST_F(PortTest, GetCommCharReturnsAWaitingByteOrMinusOneAtOnce) {
  EXPECT_EQ(KXAUX_GetCommChar(port), -1);
  device.send({0xE9});
  clock.advance(5);
  EXPECT_EQ(KXAUX_GetCommChar(port), 0xE9);
  EXPECT_EQ(KXAUX_GetCommChar(port), -1);
  EXPECT_EQ(KXAUX_GetCommChar(-1), -1);
}

TEST_F(PortTest, GetCommCharWaitReadsAtLeastOnce) {
  device.send(bytesOf("A"));
  clock.advance(5);
  EXPECT_EQ(KXAUX_GetCommCharWait(port, 0), 'A');
  const std::uint32_t start = clock.now();
  EXPECT_EQ(KXAUX_GetCommCharWait(port, 0), -1);
  EXPECT_LE(clock.now() - start, 2u);
}

TEST_F(PortTest, GetCommCharWaitTakesALateByteOrGivesUpAfterItsTimeOut) {
  device.send(bytesOf("L"), 300);
  EXPECT_EQ(KXAUX_GetCommCharWait(port, 500), 'L');
  device.send(bytesOf("M"), 300);
  const std::uint32_t start = clock.now();
  EXPECT_EQ(KXAUX_GetCommCharWait(port, 100), -1);
  EXPECT_GE(clock.now() - start, 100u);
  EXPECT_LE(clock.now() - start, 103u);
}

TEST_F(PortTest, PostCommCharPutsTheByteOnTheWire) {
  EXPECT_EQ(KXAUX_PostCommChar(port, 0x1B), 1);
  EXPECT_EQ(KXAUX_WaitOutQueEmpty(port, 100), 1);
  EXPECT_EQ(device.wire(), Bytes{0x1B});
  EXPECT_EQ(KXAUX_PostCommChar(-1, 0x1B), 0);
}

TEST_F(PortTest, PostCommCharReportsAFailedWrite) {
  device.failWrite(1);
  EXPECT_EQ(KXAUX_PostCommChar(port, 'x'), 0);
  EXPECT_EQ(KXAUX_PostCommChar(port, 'y'), 1);
}

TEST_F(PortTest, AWriteThatCannotGoOutGivesUpAfterFiveSeconds) {
  device.stallOutput(true);
  const std::uint32_t start = clock.now();
  EXPECT_EQ(KXAUX_PostCommChar(port, 'x'), 0);
  EXPECT_GE(clock.now() - start, 5000u);
  EXPECT_LE(clock.now() - start, 5010u);
}

TEST_F(PortTest, WaitOutQueEmptyWaitsForTheWireTime) {
  const std::string data(20, 'a');  // about 21 ms at 9600 baud
  for (char ch : data) ASSERT_EQ(KXAUX_PostCommChar(port, ch), 1);
  EXPECT_EQ(KXAUX_WaitOutQueEmpty(port, 5), 0);
  const std::uint32_t start = clock.now();
  EXPECT_EQ(KXAUX_WaitOutQueEmpty(port, 1000), 1);
  EXPECT_LE(clock.now() - start, 25u);
  EXPECT_EQ(device.wire().size(), 20u);
}

TEST_F(PortTest, SendCommCharWaitsForTheQueueBeforeAndAfter) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(KXAUX_PostCommChar(port, 'a'), 1);
  EXPECT_EQ(KXAUX_SendCommChar(port, 'Z'), 1);
  // Nothing of the byte is left in the queue when the call returns.
  EXPECT_EQ(device.wire(), bytesOf("aaaaaZ"));
}

TEST_F(PortTest, SendCommCharGivesUpWhenTheQueueDoesNotDrainInASecond) {
  DCB dcb{};
  int32_t slow = port;
  KXAUX_CloseComm(&slow);
  port = KXAUX_OpenComm(-1, "COM2:1200,N,8,1", &dcb, 1024, 1024);
  ASSERT_GE(port, 0);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(KXAUX_PostCommChar(port, 'a'), 1);  // 1.7 s
  EXPECT_EQ(KXAUX_SendCommChar(port, 'Z'), 0);
  KXAUX_WaitOutQueEmpty(port, 5000);
  EXPECT_EQ(device.wire(), Bytes(200, 'a'));
}

TEST_F(PortTest, FlushCommDropsTheQueueItNamesAndClearsLineErrors) {
  device.send(bytesOf("in"));
  clock.advance(5);
  ASSERT_EQ(device.unreadInput(), 2u);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(KXAUX_PostCommChar(port, 'o'), 1);
  EXPECT_EQ(KXAUX_FlushComm(port, 0), 1);
  EXPECT_EQ(device.unreadInput(), 2u);
  clock.advance(50);
  EXPECT_LT(device.wire().size(), 10u);  // what had not left yet never did
  EXPECT_EQ(KXAUX_FlushComm(port, 1), 1);
  EXPECT_EQ(device.unreadInput(), 0u);
  EXPECT_EQ(KXAUX_FlushComm(-1, 1), 0);
}

TEST_F(PortTest, ALineErrorStopsTransfersUntilItIsCleared) {
  device.send(bytesOf("ok"));
  clock.advance(5);
  device.raiseLineError(platform::kSerialFrame);
  EXPECT_EQ(KXAUX_GetCommChar(port), -1);
  EXPECT_EQ(KXAUX_PostCommChar(port, 'x'), 0);
  EXPECT_EQ(KXAUX_FlushComm(port, 0), 1);
  EXPECT_EQ(KXAUX_GetCommChar(port), 'o');
  device.raiseLineError(platform::kSerialRxParity);
  EXPECT_EQ(KXAUX_WaitOutQueEmpty(port, 10), 1);
  EXPECT_EQ(KXAUX_GetCommChar(port), 'k');
}

TEST_F(PortTest, ModemStatusAndTerminalReady) {
  struct Case {
    std::uint32_t lines;
    std::int32_t ready;
  };
  const Case cases[] = {{0, 0},          {MS_CTS_ON, 1}, {MS_DSR_ON, 1}, {MS_CTS_ON | MS_DSR_ON, 1},
                        {MS_RING_ON, 0}, {MS_RLSD_ON, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    device.setModemStatus(c.lines);
    EXPECT_EQ(KXAUX_GetCommStatus(port), c.lines);
    EXPECT_EQ(KXAUX_IsTerminalReady(port), c.ready);
  }
  EXPECT_EQ(KXAUX_GetCommStatus(-1), 0u);
}

TEST_F(PortTest, SetCommDtrRtsDrivesTheLinesItIsGiven) {
  struct Case {
    std::int32_t dtr, rts;
    std::int32_t result;
    bool dtrAfter, rtsAfter;
  };
  // Each case starts from both lines raised.
  const Case cases[] = {
      {0, 0, 1, false, false}, {1, 1, 1, true, true},    {0, 1, 1, false, true},
      {-1, 0, 1, true, false}, {0, -1, -1, false, true}, {-1, -5, -5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dtr << "," << c.rts);
    KXAUX_SetCommDtrRts(port, 1, 1);
    EXPECT_EQ(KXAUX_SetCommDtrRts(port, c.dtr, c.rts), c.result);
    EXPECT_EQ(device.dtr(), c.dtrAfter);
    EXPECT_EQ(device.rts(), c.rtsAfter);
  }
}

TEST(CommNotification, AnswersOneWhateverItIsGiven) {
  EXPECT_EQ(KXAUX_CommNotification(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(KXAUX_CommNotification(-1, 7, 99, -3, 12345), 1);
}

// ---- framed sends against faults only the fake port can make ----

using kx::testing::FrameAnswerer;

TEST_F(PortTest, ADataByteThatFailsEndsTheTryInsteadOfClosingAShortFrame) {
  // Losing "AA" leaves a frame "X" whose check still matches: the device
  // would act on it.
  FrameAnswerer printer(device);
  device.failWrite(3);  // STX, 'X', then the first 'A'
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_SendSTXETX(port, "XAA", 0, &lrc, 500, 0), 0);
  EXPECT_EQ(printer.accepted(), std::vector<std::string>{"XAA"});
  EXPECT_FALSE(device.purges().empty());
}

TEST_F(PortTest, ADataByteFailingInEveryTryIsAFailureNotAMissingAnswer) {
  int tries = 0;
  device.onWire([&](std::uint8_t b) {
    if (b != kx::testing::kStx) return;
    ++tries;
    device.failWrite(2);  // 'X' goes out, the first 'A' does not
  });
  std::uint8_t lrc = 0;
  EXPECT_EQ(KXAUX_SendSTXETX(port, "XAA", 0, &lrc, 500, 0), -2);
  EXPECT_EQ(tries, 3);
  // The device never saw a frame end.
  EXPECT_EQ(std::count(device.wire().begin(), device.wire().end(), kx::testing::kEtx), 0);
  device.onWire(nullptr);
}

TEST_F(PortTest, AStalledPortFailsTheFramedSendAfterItsWriteTimeOuts) {
  FrameAnswerer printer(device);
  device.stallOutput(true);
  std::uint8_t lrc = 0;
  const std::uint32_t start = clock.now();
  EXPECT_EQ(KXAUX_SendSTXETX(port, "ABC", 0, &lrc, 500, 0), -2);
  EXPECT_GE(clock.now() - start, 3 * 5000u);
  EXPECT_TRUE(printer.frames().empty());
  EXPECT_EQ(KXAUX_SendBlock(port, "ABC", 0, 0x0D, 500), -2);
}

}  // namespace
