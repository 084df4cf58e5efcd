// The simulator on a pty as pos4000sim runs it: nothing in this process
// waits on the virtual clock, the tool's loop moves it on from the real
// clock, and another program (here the test, through the platform's own
// termios port) talks to the pty's slave.
#include "kx/testing/pos4000_pty.h"

#include <gtest/gtest.h>

#include <memory>

#include "kx/platform/serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace platform = kx::platform;
using kx::testing::Bytes;
using kx::testing::Pos4000OnPty;

constexpr platform::SerialTimeouts kImmediate{platform::kReadIntervalNone, 0, 0, 0, 5000};

class FollowingRealTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.setStepPerRead(0);  // as in the tool: only the real clock moves it
    simulator = Pos4000OnPty::open(6, clock);
    if (!simulator) GTEST_SKIP() << "no pseudo-terminals here";
    port = platform::openSerial("COM6");
    ASSERT_NE(port, platform::kInvalidSerial);
    platform::SerialConfig config;
    config.baudRate = 9600;
    ASSERT_TRUE(platform::setSerialConfig(port, config));
    ASSERT_TRUE(platform::setSerialTimeouts(port, kImmediate));
  }
  void TearDown() override {
    if (port != platform::kInvalidSerial) platform::closeSerial(port);
  }

  void sendBlock(const Bytes& block) {
    std::uint32_t done = 0;
    ASSERT_TRUE(
        platform::writeSerial(port, block.data(), static_cast<std::uint32_t>(block.size()), &done));
    ASSERT_EQ(done, block.size());
  }

  // What comes back in `turns` turns of the tool's loop, the real clock
  // moving `step` ms a turn.
  Bytes collect(unsigned turns, std::uint32_t step = 1) {
    Bytes got;
    std::uint32_t tick = clock.now();
    for (unsigned i = 0; i < turns; ++i) {
      tick += step;
      simulator->followRealTime(tick);
      std::uint8_t buffer[64];
      std::uint32_t done = 0;
      EXPECT_TRUE(platform::readSerial(port, buffer, sizeof buffer, &done));
      got.insert(got.end(), buffer, buffer + done);
    }
    return got;
  }

  kx::testing::VirtualClock clock{1000};
  std::unique_ptr<Pos4000OnPty> simulator;
  platform::SerialHandle port = platform::kInvalidSerial;
};

TEST_F(FollowingRealTimeTest, TheClockFollowsTheRealTickAndNeverGoesBack) {
  simulator->followRealTime(1500);
  EXPECT_EQ(clock.now(), 1500u);
  EXPECT_EQ(clock.wall().second, 0);
  simulator->followRealTime(3500);
  EXPECT_EQ(clock.wall().second, 2);
  simulator->followRealTime(1200);
  EXPECT_EQ(clock.now(), 3500u);
}

TEST_F(FollowingRealTimeTest, AnotherProgramsQueryIsAnsweredAsTheRealClockMoves) {
  // Command 1 (the model), sequence 1, no data: the check is 1 + 1 + 0.
  const Bytes query = {0x01, 1, 1, 0, 2};
  std::uint32_t done = 0;
  ASSERT_TRUE(
      platform::writeSerial(port, query.data(), static_cast<std::uint32_t>(query.size()), &done));
  ASSERT_EQ(done, query.size());
  // Nothing moves while the real clock stands still.
  EXPECT_TRUE(collect(20, 0).empty());
  // ACK, then the answer: SOH, sequence, command, one byte (model 3), check.
  EXPECT_EQ(collect(50), (Bytes{0x06, 0x01, 1, 1, 1, 3, 1 + 1 + 1 + 3}));
  EXPECT_EQ(simulator->printer().received().size(), 1u);
}

// A pty has no modem lines: a DSR drop cannot be staged on it, but the
// printer can still lose its power, go quiet and come back with the event.
TEST_F(FollowingRealTimeTest, APowerLossWithoutModemLines) {
  namespace sim = kx::testing::pos4000;
  sim::Fault dsr;
  dsr.kind = sim::FaultKind::kDsrDropped;
  EXPECT_FALSE(simulator->printer().inject(dsr));
  sim::Fault power;
  power.kind = sim::FaultKind::kPowerLost;
  power.durationMs = 100;
  ASSERT_TRUE(simulator->printer().inject(power));

  sendBlock({0x01, 1, 1, 0, 2});
  EXPECT_TRUE(collect(120).empty());
  sendBlock({0x01, 2, 3, 0, 5});  // the status
  const Bytes status = collect(50);
  ASSERT_EQ(status.size(), 1u + 4u + 11u + 1u);
  EXPECT_EQ(status[0], 0x06);
  EXPECT_EQ(status[5], 21);   // power: back, with initialisation
  EXPECT_EQ(status[6], 234);  // the power loss
}

}  // namespace
