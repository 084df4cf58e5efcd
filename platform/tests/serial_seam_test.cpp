// Port names, handles and the test seam of the serial layer.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kx/platform/errors.h"
#include "kx/platform/serial.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace platform = kx::platform;
using kx::testing::FakeSerialPort;
using kx::testing::VirtualClock;

TEST(SerialPortNumber, ReadsTheWindowsNamesOfAPort) {
  struct Case {
    const char* name;
    unsigned number;
  };
  const Case cases[] = {{"COM1", 1},
                        {"com3", 3},
                        {"\\\\.\\COM12", 12},
                        {"\\\\.\\com256", 256},
                        {"COM0", 0},
                        {"COM257", 0},
                        {"COM", 0},
                        {"COM1:", 0},
                        {"LPT1", 0},
                        {"COM0001", 0},
                        {"", 0},
                        {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    EXPECT_EQ(platform::serialPortNumber(c.name), c.number);
  }
}

TEST(SerialOpen, ANameThatIsNoPortIsNotFound) {
  EXPECT_EQ(platform::openSerial("LPT1"), platform::kInvalidSerial);
  EXPECT_EQ(platform::lastError(), platform::kErrFileNotFound);
}

TEST(SerialOpen, TestsNeverReachAPortTheyDidNotSetUp) {
  EXPECT_EQ(platform::openSerial("COM1"), platform::kInvalidSerial);
  EXPECT_EQ(platform::lastError(), platform::kErrFileNotFound);
}

TEST(SerialOpen, ThePortIsTheSeamsAndIsExclusive) {
  VirtualClock clock;
  FakeSerialPort fake(2);
  const platform::SerialHandle h = platform::openSerial("\\\\.\\com2");
  ASSERT_GE(h, 0);
  EXPECT_TRUE(fake.isOpen());
  EXPECT_EQ(platform::openSerial("COM2"), platform::kInvalidSerial);
  EXPECT_EQ(platform::lastError(), platform::kErrAccessDenied);

  platform::SerialConfig config;
  config.baudRate = 4800;
  ASSERT_TRUE(platform::setSerialConfig(h, config));
  platform::SerialConfig back;
  ASSERT_TRUE(platform::getSerialConfig(h, &back));
  EXPECT_EQ(back.baudRate, 4800u);
  const platform::SerialTimeouts timeouts{platform::kReadIntervalNone, 0, 0, 0, 5000};
  ASSERT_TRUE(platform::setSerialTimeouts(h, timeouts));
  platform::SerialTimeouts readBack;
  ASSERT_TRUE(platform::getSerialTimeouts(h, &readBack));
  EXPECT_EQ(readBack.writeTotalConstant, 5000u);

  ASSERT_TRUE(platform::closeSerial(h));
  EXPECT_FALSE(fake.isOpen());
  std::uint32_t status = 0;
  EXPECT_FALSE(platform::serialModemStatus(h, &status));
  EXPECT_EQ(platform::lastError(), platform::kErrInvalidHandle);
  EXPECT_FALSE(platform::closeSerial(h));
}

TEST(SerialOpen, HandlesThatNameNoPortAreRefused) {
  for (platform::SerialHandle h : {-1, 0, 1, 3, 4, 4000}) {
    SCOPED_TRACE(h);
    std::uint32_t done = 7;
    char byte = 0;
    EXPECT_FALSE(platform::readSerial(h, &byte, 1, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(platform::lastError(), platform::kErrInvalidHandle);
  }
}

TEST(SerialOpen, APortThatGoesAwayWhileOpenFailsItsCallsCleanly) {
  VirtualClock clock;
  auto fake = std::make_unique<FakeSerialPort>(3);
  const platform::SerialHandle h = platform::openSerial("COM3");
  ASSERT_GE(h, 0);
  fake.reset();
  char byte = 0;
  std::uint32_t done = 0;
  EXPECT_FALSE(platform::readSerial(h, &byte, 1, &done));
  EXPECT_EQ(platform::lastError(), platform::kErrInvalidHandle);
  EXPECT_TRUE(platform::closeSerial(h));
}

TEST(SerialOpen, HandlesAreReusedAfterClose) {
  VirtualClock clock;
  FakeSerialPort a(4);
  FakeSerialPort b(5);
  const platform::SerialHandle first = platform::openSerial("COM4");
  ASSERT_GE(first, 0);
  ASSERT_TRUE(platform::closeSerial(first));
  const platform::SerialHandle second = platform::openSerial("COM5");
  EXPECT_EQ(second, first);
  platform::closeSerial(second);
}

TEST(SerialOpen, EveryPortAMachineCanNameCanBeOpenAtOnce) {
  VirtualClock clock;
  std::vector<std::unique_ptr<FakeSerialPort>> fakes;
  for (unsigned n = 1; n <= 256; ++n) fakes.push_back(std::make_unique<FakeSerialPort>(n));
  std::set<platform::SerialHandle> handles;
  for (unsigned n = 1; n <= 256; ++n) {
    const std::string name = "COM" + std::to_string(n);
    const platform::SerialHandle h = platform::openSerial(name.c_str());
    ASSERT_NE(h, platform::kInvalidSerial) << name;
    handles.insert(h);
  }
  EXPECT_EQ(handles.size(), 256u);
  for (platform::SerialHandle h : handles) EXPECT_TRUE(platform::closeSerial(h));
}

}  // namespace
