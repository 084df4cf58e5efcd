// The termios backend, driven through a pseudo-terminal.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kx/platform/clock.h"
#include "kx/platform/errors.h"
#include "kx/platform/serial.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/pty_link.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace platform = kx::platform;
using kx::testing::Bytes;
using kx::testing::bytesOf;
using kx::testing::VirtualClock;

class TermiosPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link = kx::testing::openPtyLink(5, clock);
    ASSERT_TRUE(link);
    port = platform::openSerial("COM5");
    ASSERT_GE(port, 0) << platform::lastError();
  }
  void TearDown() override {
    if (port >= 0) platform::closeSerial(port);
  }

  void settle() {
    for (int i = 0; i < 20; ++i) platform::tickCount();
  }

  // Reads until `count` bytes came or a second of virtual time went by.
  Bytes readBytes(std::size_t count) {
    Bytes got;
    const std::uint32_t start = platform::tickCount();
    while (got.size() < count && platform::tickCount() - start < 1000) {
      std::uint8_t buffer[64];
      std::uint32_t done = 0;
      EXPECT_TRUE(platform::readSerial(port, buffer, sizeof buffer, &done));
      got.insert(got.end(), buffer, buffer + done);
    }
    return got;
  }

  VirtualClock clock{1000};
  std::unique_ptr<kx::testing::SerialLink> link;
  platform::SerialHandle port = platform::kInvalidSerial;
};

TEST_F(TermiosPortTest, IsForExclusiveUse) {
  EXPECT_EQ(platform::openSerial("\\\\.\\COM5"), platform::kInvalidSerial);
  EXPECT_EQ(platform::lastError(), platform::kErrAccessDenied);
  ASSERT_TRUE(platform::closeSerial(port));
  port = platform::openSerial("com5");
  EXPECT_GE(port, 0);
}

// A pty carries bytes of eight bits without parity; its rate, stop bits and
// flow settings are kept.
TEST_F(TermiosPortTest, SettingsItCanHoldComeBack) {
  struct Case {
    std::uint32_t baud;
    std::uint8_t stop;
    bool xonXoff;
  };
  const Case cases[] = {
      {9600, platform::kStopOne, false},
      {19200, platform::kStopTwo, false},
      {115200, platform::kStopOne, true},
      {1200, platform::kStopTwo, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    platform::SerialConfig config;
    config.baudRate = c.baud;
    config.stopBits = c.stop;
    config.outX = config.inX = c.xonXoff;
    config.abortOnError = true;
    ASSERT_TRUE(platform::setSerialConfig(port, config)) << platform::lastError();
    platform::SerialConfig back;
    ASSERT_TRUE(platform::getSerialConfig(port, &back));
    EXPECT_EQ(back.baudRate, c.baud);
    EXPECT_EQ(back.byteSize, 8);
    EXPECT_EQ(back.parity, platform::kParityNone);
    EXPECT_EQ(back.stopBits, c.stop);
    EXPECT_EQ(back.outX, c.xonXoff);
    EXPECT_EQ(back.inX, c.xonXoff);
    EXPECT_TRUE(back.abortOnError);
  }
}

// The device takes the call but drops part of it: that is a refusal too, and
// the port keeps what it had.
TEST_F(TermiosPortTest, AFrameTheDeviceSilentlyDropsIsRefused) {
  platform::SerialConfig good;
  good.baudRate = 4800;
  ASSERT_TRUE(platform::setSerialConfig(port, good));
  platform::SerialConfig sevenEven = good;
  sevenEven.baudRate = 9600;
  sevenEven.byteSize = 7;
  sevenEven.parity = platform::kParityEven;
  EXPECT_FALSE(platform::setSerialConfig(port, sevenEven));
  EXPECT_EQ(platform::lastError(), platform::kErrInvalidParameter);
  platform::SerialConfig back;
  ASSERT_TRUE(platform::getSerialConfig(port, &back));
  EXPECT_EQ(back.baudRate, 4800u);
}

TEST_F(TermiosPortTest, SettingsTermiosLacksAreRefused) {
  struct Case {
    const char* name;
    void (*change)(platform::SerialConfig&);
  };
  const Case cases[] = {
      {"Baud14400", [](platform::SerialConfig& c) { c.baudRate = 14400; }},
      {"Baud56000", [](platform::SerialConfig& c) { c.baudRate = 56000; }},
      {"Baud2700", [](platform::SerialConfig& c) { c.baudRate = 2700; }},
      {"NineDataBits", [](platform::SerialConfig& c) { c.byteSize = 9; }},
      {"OneAndAHalfStopBits",
       [](platform::SerialConfig& c) { c.stopBits = platform::kStopOneAndHalf; }},
      {"DsrFlow", [](platform::SerialConfig& c) { c.outxDsrFlow = true; }},
      {"DsrSensitivity", [](platform::SerialConfig& c) { c.dsrSensitivity = true; }},
      {"DtrHandshake", [](platform::SerialConfig& c) { c.dtrControl = platform::kLineHandshake; }},
      {"CtsFlowAlone", [](platform::SerialConfig& c) { c.outxCtsFlow = true; }},
      {"RtsToggle", [](platform::SerialConfig& c) { c.rtsControl = platform::kLineToggle; }},
      {"ErrorCharacter", [](platform::SerialConfig& c) { c.errorCharReplace = true; }},
  };
  platform::SerialConfig good;
  good.baudRate = 9600;
  ASSERT_TRUE(platform::setSerialConfig(port, good));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SerialConfig config = good;
    c.change(config);
    EXPECT_FALSE(platform::setSerialConfig(port, config));
    EXPECT_EQ(platform::lastError(), platform::kErrInvalidParameter);
    platform::SerialConfig back;
    ASSERT_TRUE(platform::getSerialConfig(port, &back));
    EXPECT_EQ(back.baudRate, 9600u);
  }
  platform::SerialConfig hardware = good;
  hardware.outxCtsFlow = true;
  hardware.rtsControl = platform::kLineHandshake;
  EXPECT_TRUE(platform::setSerialConfig(port, hardware));
}

TEST_F(TermiosPortTest, ImmediateReadsReturnWhatIsWaiting) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, {platform::kReadIntervalNone, 0, 0, 0, 5000}));
  std::uint8_t buffer[8];
  std::uint32_t done = 99;
  const std::uint32_t start = clock.now();
  ASSERT_TRUE(platform::readSerial(port, buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_LE(clock.now() - start, 1u);
  link->send({0x00, 0xFF, 0x11, 0x13, '\r', '\n'});  // no byte is special on the wire
  EXPECT_EQ(readBytes(6), (Bytes{0x00, 0xFF, 0x11, 0x13, '\r', '\n'}));
}

TEST_F(TermiosPortTest, AReadWithATotalTimeOutWaitsForIt) {
  clock.setStepPerRead(10);
  ASSERT_TRUE(platform::setSerialTimeouts(port, {0, 0, 300, 0, 5000}));
  std::uint8_t buffer[4];
  std::uint32_t done = 0;
  const std::uint32_t start = clock.now();
  ASSERT_TRUE(platform::readSerial(port, buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_GE(clock.now() - start, 300u);
}

TEST_F(TermiosPortTest, WrittenBytesReachTheDeviceUnchanged) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, {platform::kReadIntervalNone, 0, 0, 0, 5000}));
  const Bytes data = {'a', '\n', 0x00, 0xFF, 0x03};
  std::uint32_t done = 0;
  ASSERT_TRUE(platform::writeSerial(port, data.data(), 5, &done));
  EXPECT_EQ(done, 5u);
  settle();
  EXPECT_EQ(link->wire(), data);
  platform::SerialQueues queues;
  std::uint32_t errors = 1;
  ASSERT_TRUE(platform::clearSerialError(port, &errors, &queues));
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(queues.outQueue, 0u);
}

TEST_F(TermiosPortTest, QueueCountsAndPurge) {
  ASSERT_TRUE(platform::setSerialTimeouts(port, {platform::kReadIntervalNone, 0, 0, 0, 5000}));
  link->send(bytesOf("12345"));
  platform::SerialQueues queues;
  for (int i = 0; i < 200 && queues.inQueue < 5; ++i) {
    settle();
    ASSERT_TRUE(platform::clearSerialError(port, nullptr, &queues));
  }
  EXPECT_EQ(queues.inQueue, 5u);
  ASSERT_TRUE(platform::purgeSerial(port, platform::kPurgeRxAbort | platform::kPurgeRxClear));
  std::uint8_t buffer[8];
  std::uint32_t done = 0;
  ASSERT_TRUE(platform::readSerial(port, buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(platform::purgeSerial(port, platform::kPurgeTxAbort | platform::kPurgeTxClear));
}

TEST_F(TermiosPortTest, APtyHasNoModemLines) {
  EXPECT_FALSE(platform::escapeSerial(port, platform::kEscapeSetDtr));
  EXPECT_EQ(platform::lastError(), platform::kErrInvalidFunction);
  std::uint32_t status = 0;
  EXPECT_FALSE(platform::serialModemStatus(port, &status));
  EXPECT_FALSE(platform::escapeSerial(port, static_cast<platform::SerialEscape>(99)));
  EXPECT_EQ(platform::lastError(), platform::kErrInvalidParameter);
}

TEST(TermiosOpen, DevicesThatAreMissingOrNoTerminalAreNotFound) {
  kx::testing::FakeSerialPort::routeToDevice(6, true);
  setenv("KX_COM6", "/nonexistent/tty", 1);
  EXPECT_EQ(platform::openSerial("COM6"), platform::kInvalidSerial);
  EXPECT_EQ(platform::lastError(), platform::kErrFileNotFound);
  setenv("KX_COM6", "/dev/null", 1);
  EXPECT_EQ(platform::openSerial("COM6"), platform::kInvalidSerial);
  EXPECT_EQ(platform::lastError(), platform::kErrFileNotFound);
  unsetenv("KX_COM6");
  kx::testing::FakeSerialPort::routeToDevice(6, false);
}

TEST(TermiosOpen, WithoutKxComThePortIsTheMatchingTtyS) {
  kx::testing::FakeSerialPort::routeToDevice(200, true);
  unsetenv("KX_COM200");
  // /dev/ttyS199 exists on no machine we run on.
  EXPECT_EQ(platform::openSerial("COM200"), platform::kInvalidSerial);
  EXPECT_EQ(platform::lastError(), platform::kErrFileNotFound);
  kx::testing::FakeSerialPort::routeToDevice(200, false);
}

// A pty whose master nobody reads: the slave's writes stop once its buffers
// are full, as a port held by flow control does.
TEST(TermiosWrite, GivesUpAtItsWriteTimeOutWithAShortCount) {
  VirtualClock clock(1000);
  clock.setStepPerRead(100);  // each look at the clock costs 10 ms of real time
  int master = -1;
  int slave = -1;
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  ASSERT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
  kx::testing::FakeSerialPort::routeToDevice(7, true);
  setenv("KX_COM7", name, 1);
  const platform::SerialHandle port = platform::openSerial("COM7");
  ASSERT_GE(port, 0);
  ASSERT_TRUE(platform::setSerialTimeouts(port, {platform::kReadIntervalNone, 0, 0, 0, 5000}));
  std::vector<std::uint8_t> big(1 << 20, 'x');
  std::uint32_t done = 0;
  const std::uint32_t start = clock.now();
  EXPECT_TRUE(
      platform::writeSerial(port, big.data(), static_cast<std::uint32_t>(big.size()), &done));
  EXPECT_LT(done, big.size());
  EXPECT_GE(clock.now() - start, 5000u);
  platform::closeSerial(port);
  unsetenv("KX_COM7");
  kx::testing::FakeSerialPort::routeToDevice(7, false);
  close(master);
  close(slave);
}

}  // namespace
