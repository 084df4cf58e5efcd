#include "kx/testing/virtual_clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "kx/platform/clock.h"

namespace {

using kx::testing::VirtualClock;

TEST(VirtualClock, PlatformTicksFollowTheVirtualClock) {
  VirtualClock clock(5000);
  clock.setStepPerRead(0);
  EXPECT_EQ(kx::platform::tickCount(), 5000u);
  kx::platform::sleepMs(250);
  EXPECT_EQ(kx::platform::tickCount(), 5250u);
}

TEST(VirtualClock, WrapsAtTwoToThe32AndDeadlinesStillWork) {
  VirtualClock clock(0xFFFFFF00u);
  clock.setStepPerRead(0);
  const std::uint32_t deadline = clock.now() + 0x200u;  // wraps to 0x100
  EXPECT_FALSE(kx::platform::tickReached(kx::platform::tickCount(), deadline));
  clock.advance(0x1FFu);
  EXPECT_FALSE(kx::platform::tickReached(kx::platform::tickCount(), deadline));
  clock.advance(1);
  EXPECT_TRUE(kx::platform::tickReached(kx::platform::tickCount(), deadline));
}

TEST(VirtualClock, AlarmsRunInTickOrderAndSeeTheirTick) {
  VirtualClock clock(100);
  std::vector<std::uint32_t> seen;
  clock.at(300, [&] { seen.push_back(clock.now()); });
  clock.at(200, [&] { seen.push_back(clock.now()); });
  clock.advance(500);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{200, 300}));
}

TEST(VirtualClock, WallClockCrossesMidnight) {
  VirtualClock clock(0, {2026, 12, 31, 23, 59, 59, 500, 4});
  clock.advance(600);
  const auto t = kx::platform::localTime();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.milliseconds, 100);
  EXPECT_EQ(t.dayOfWeek, 5);  // Friday
}

TEST(VirtualClock, UtcIsTheWallClockMinusTheZoneOffset) {
  VirtualClock clock(0, {2026, 12, 17, 1, 30, 0, 0, 4});
  clock.setStepPerRead(0);
  clock.setUtcOffsetMinutes(180);  // three hours east of Greenwich
  const auto utc = kx::platform::systemTime();
  EXPECT_EQ(utc.day, 16);
  EXPECT_EQ(utc.hour, 22);
  EXPECT_EQ(utc.minute, 30);
  EXPECT_EQ(kx::platform::localTime().day, 17);
  clock.setUtcOffsetMinutes(-330);
  EXPECT_EQ(kx::platform::systemTime().hour, 7);
  EXPECT_EQ(kx::platform::systemTime().day, 17);
}

TEST(VirtualClock, EachThreadCountsItsOwnPauses) {
  VirtualClock clock;
  const std::uint64_t mine = VirtualClock::pausedByThisThread();
  std::uint64_t other = 0;
  std::thread([&] {
    const std::uint64_t before = VirtualClock::pausedByThisThread();
    kx::platform::sleepMs(500);
    other = VirtualClock::pausedByThisThread() - before;
  }).join();
  kx::platform::sleepMs(50);
  clock.advance(1000);  // not a pause of anyone's
  EXPECT_EQ(other, 500u);
  EXPECT_EQ(VirtualClock::pausedByThisThread() - mine, 50u);
}

}  // namespace
