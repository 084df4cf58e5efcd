// The fake serial port keeps wire time and faults in virtual time.
#include "kx/testing/fake_serial.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "kx/platform/errors.h"
#include "kx/platform/serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace platform = kx::platform;
using kx::testing::Bytes;
using kx::testing::bytesOf;
using kx::testing::FakeSerialPort;
using kx::testing::VirtualClock;

constexpr platform::SerialTimeouts kImmediate{platform::kReadIntervalNone, 0, 0, 0, 5000};

class FakeSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.setStepPerRead(0);
    port = platform::openSerial("COM9");
    ASSERT_GE(port, 0);
    platform::SerialConfig config;  // 9600 8N1: 10 bits, 1042 us a byte
    config.abortOnError = true;
    ASSERT_TRUE(platform::setSerialConfig(port, config));
  }
  void TearDown() override { platform::closeSerial(port); }

  std::uint32_t outQueue() {
    platform::SerialQueues q;
    EXPECT_TRUE(platform::clearSerialError(port, nullptr, &q));
    return q.outQueue;
  }

  Bytes readAll() {
    std::uint8_t buffer[256];
    std::uint32_t done = 0;
    EXPECT_TRUE(platform::readSerial(port, buffer, sizeof buffer, &done));
    return Bytes(buffer, buffer + done);
  }

  VirtualClock clock{1000};
  FakeSerialPort fake{9};
  platform::SerialHandle port = platform::kInvalidSerial;
};

TEST_F(FakeSerialTest, WrittenBytesTakeTheirWireTime) {
  std::vector<std::uint32_t> arrivals;
  fake.onWire([&](std::uint8_t) { arrivals.push_back(clock.now()); });
  EXPECT_EQ(fake.charMicros(), 1042u);
  std::uint32_t done = 0;
  ASSERT_TRUE(platform::writeSerial(port, "0123456789", 10, &done));
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(outQueue(), 10u);
  clock.advance(5);
  EXPECT_EQ(outQueue(), 6u);  // four bytes take 4.2 ms
  clock.advance(10);
  EXPECT_EQ(outQueue(), 0u);
  EXPECT_EQ(fake.wire(), bytesOf("0123456789"));
}

TEST_F(FakeSerialTest, TheSettingsSetTheWireTime) {
  platform::SerialConfig config;
  config.baudRate = 115200;
  ASSERT_TRUE(platform::setSerialConfig(port, config));
  EXPECT_EQ(fake.charMicros(), 87u);
  config.baudRate = 1200;
  config.byteSize = 7;
  config.parity = platform::kParityEven;
  config.stopBits = platform::kStopTwo;
  ASSERT_TRUE(platform::setSerialConfig(port, config));
  EXPECT_EQ(fake.charMicros(), 9167u);  // 11 bits
}

TEST_F(FakeSerialTest, TheDeviceAnswersFromTheMomentItGotTheByte) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, kImmediate));
  fake.onWire([&](std::uint8_t b) { fake.send({static_cast<std::uint8_t>(b + 1)}, 100); });
  std::uint32_t done = 0;
  ASSERT_TRUE(platform::writeSerial(port, "A", 1, &done));
  clock.advance(101);
  EXPECT_TRUE(readAll().empty());  // sent at 101.04 ms, on the line for 1.04 ms
  clock.advance(2);
  EXPECT_EQ(readAll(), bytesOf("B"));
}

TEST_F(FakeSerialTest, PurgeDropsWhatHasNotLeftAndWhatWasNotRead) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, kImmediate));
  fake.send(bytesOf("old"));
  fake.send(bytesOf("late"), 50);
  std::uint32_t done = 0;
  ASSERT_TRUE(platform::writeSerial(port, "abcdef", 6, &done));
  clock.advance(4);
  ASSERT_TRUE(platform::purgeSerial(port, platform::kPurgeTxClear | platform::kPurgeRxClear));
  clock.advance(100);
  EXPECT_EQ(fake.wire(), bytesOf("abc"));  // the rest was still queued
  EXPECT_EQ(readAll(), bytesOf("late"));   // still on its way at the purge
  ASSERT_EQ(fake.purges().size(), 1u);
}

TEST_F(FakeSerialTest, LineErrorsAreKeptUntilReadAndStopTransfersMeanwhile) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, kImmediate));
  fake.raiseLineError(platform::kSerialFrame | platform::kSerialBreak);
  std::uint8_t b = 0;
  std::uint32_t done = 0;
  EXPECT_FALSE(platform::readSerial(port, &b, 1, &done));
  EXPECT_EQ(platform::lastError(), platform::kErrOperationAborted);
  EXPECT_FALSE(platform::writeSerial(port, "x", 1, &done));
  std::uint32_t errors = 0;
  ASSERT_TRUE(platform::clearSerialError(port, &errors, nullptr));
  EXPECT_EQ(errors, platform::kSerialFrame | platform::kSerialBreak);
  ASSERT_TRUE(platform::clearSerialError(port, &errors, nullptr));
  EXPECT_EQ(errors, 0u);
  EXPECT_TRUE(platform::writeSerial(port, "x", 1, &done));
}

TEST_F(FakeSerialTest, WithoutAbortOnErrorALineErrorOnlyReports) {
  platform::SerialConfig config;
  config.abortOnError = false;
  ASSERT_TRUE(platform::setSerialConfig(port, config));
  fake.raiseLineError(platform::kSerialRxParity);
  std::uint32_t done = 0;
  EXPECT_TRUE(platform::writeSerial(port, "x", 1, &done));
}

TEST_F(FakeSerialTest, TheNthWriteFails) {
  fake.failWrite(2);
  std::uint32_t done = 0;
  EXPECT_TRUE(platform::writeSerial(port, "a", 1, &done));
  EXPECT_FALSE(platform::writeSerial(port, "b", 1, &done));
  EXPECT_EQ(platform::lastError(), platform::kErrGenFailure);
  EXPECT_TRUE(platform::writeSerial(port, "c", 1, &done));
  EXPECT_EQ(fake.writeCalls(), 3u);
}

TEST_F(FakeSerialTest, AStalledWriteRunsIntoItsTimeOutInVirtualTime) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, {platform::kReadIntervalNone, 0, 0, 10, 5000}));
  fake.stallOutput(true);
  std::uint32_t done = 9;
  EXPECT_TRUE(platform::writeSerial(port, "abc", 3, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(clock.now(), 1000u + 5030u);
}

TEST_F(FakeSerialTest, AReadThatWouldNeverReturnIsReported) {
  EXPECT_NONFATAL_FAILURE(
      {
        std::uint8_t b = 0;
        std::uint32_t done = 0;
        platform::readSerial(port, &b, 1, &done);
      },
      "block for ever");
}

TEST_F(FakeSerialTest, AReadWithATotalTimeOutWaitsForTheBytesOrTheTime) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, {0, 0, 300, 0, 0}));
  fake.send(bytesOf("ab"), 100);
  std::uint8_t buffer[2];
  std::uint32_t done = 0;
  ASSERT_TRUE(platform::readSerial(port, buffer, 2, &done));
  EXPECT_EQ(done, 2u);
  EXPECT_LT(clock.now() - 1000u, 300u);
  ASSERT_TRUE(platform::readSerial(port, buffer, 2, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_GE(clock.now() - 1000u, 300u);
}

TEST_F(FakeSerialTest, AFullInputQueueDropsBytesAsAnOverflow) {
  ASSERT_TRUE(platform::setSerialQueues(port, 128, 128));
  fake.send(Bytes(200, 'z'));
  clock.advance(1000);
  platform::SerialQueues q;
  std::uint32_t errors = 0;
  ASSERT_TRUE(platform::clearSerialError(port, &errors, &q));
  EXPECT_EQ(q.inQueue, 128u);
  EXPECT_EQ(errors, platform::kSerialRxOver);
}

TEST_F(FakeSerialTest, AnEndlessSenderKeepsTheBaudRatesPace) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, kImmediate));
  fake.sendEndless(bytesOf("xy"));
  clock.advance(100);
  EXPECT_EQ(readAll().size(), 95u);  // 100 ms / 1.042 ms
  fake.stopSending();
  clock.advance(100);
  EXPECT_TRUE(readAll().empty());
}

TEST_F(FakeSerialTest, LinesFollowSettingsAndEscapes) {
  fake.setModemStatus(platform::kModemCts | platform::kModemRing);
  std::uint32_t status = 0;
  ASSERT_TRUE(platform::serialModemStatus(port, &status));
  EXPECT_EQ(status, platform::kModemCts | platform::kModemRing);
  ASSERT_TRUE(platform::escapeSerial(port, platform::kEscapeClrDtr));
  EXPECT_FALSE(fake.dtr());
  ASSERT_TRUE(platform::escapeSerial(port, platform::kEscapeSetDtr));
  EXPECT_TRUE(fake.dtr());
  EXPECT_FALSE(platform::escapeSerial(port, static_cast<platform::SerialEscape>(42)));
}

TEST(FakeSerialRouting, OpenFailuresAreTheTestsToChoose) {
  VirtualClock clock;
  FakeSerialPort fake(10);
  fake.setOpenError(platform::kErrGenFailure);
  EXPECT_EQ(platform::openSerial("COM10"), platform::kInvalidSerial);
  EXPECT_EQ(platform::lastError(), platform::kErrGenFailure);
  EXPECT_EQ(fake.openCount(), 0u);
}

}  // namespace
