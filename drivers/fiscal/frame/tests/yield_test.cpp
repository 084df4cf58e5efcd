#include "kx/fiscal/yield.h"

#include <gtest/gtest.h>

#include <optional>

#include "kx/testing/virtual_clock.h"

namespace {

using kx::fiscal::DrvYield;
using kx::testing::VirtualClock;

int idleCalls = 0;
void KX_STDCALL countIdle() { ++idleCalls; }

struct DrvYieldTest : ::testing::Test {
  void SetUp() override { idleCalls = 0; }
  void start(std::uint32_t tick) {
    clock.emplace(tick);
    clock->setStepPerRead(0);
  }
  std::optional<VirtualClock> clock;
};

TEST_F(DrvYieldTest, ASpanBecomesTheTickItEndsAtAndZeroStaysNoDeadline) {
  start(5000);
  std::uint32_t deadline = 300;
  EXPECT_EQ(DrvYield(countIdle, &deadline, 1), 0);
  EXPECT_EQ(deadline, 5300u);
  std::uint32_t none = 0;
  EXPECT_EQ(DrvYield(countIdle, &none, 1), 0);
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(idleCalls, 0);
}

TEST_F(DrvYieldTest, CallsTheHostUntilTheDeadlineHasPassed) {
  start(5000);
  std::uint32_t deadline = 300;
  DrvYield(countIdle, &deadline, 1);
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 0);
  clock->advance(300);
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 0) << "at the deadline it has not passed yet";
  clock->advance(1);
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 1);
  EXPECT_EQ(idleCalls, 2) << "no callback once expired";
}

TEST_F(DrvYieldTest, ANoDeadlineWaitNeverExpires) {
  start(5000);
  std::uint32_t deadline = 0;
  DrvYield(countIdle, &deadline, 1);
  clock->advance(0x7FFFFFFF);
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 0);
  EXPECT_EQ(idleCalls, 1);
}

// Deadlines across the counter's wrap: neither at once nor never.
TEST_F(DrvYieldTest, ADeadlineAcrossTheWrapEndsOnTime) {
  start(0xFFFFFF00u);
  std::uint32_t deadline = 0x200;
  DrvYield(countIdle, &deadline, 1);
  EXPECT_EQ(deadline, 0x100u);
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 0) << "a wait that just began has not expired";
  clock->advance(0x1FF);
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 0);
  clock->advance(2);
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 1);
}

TEST_F(DrvYieldTest, ADeadlineThatLandsOnTheWrapStillEnds) {
  start(0xFFFFFF00u);
  std::uint32_t deadline = 0x100;
  DrvYield(countIdle, &deadline, 1);
  EXPECT_NE(deadline, 0u) << "0 would mean no deadline";
  clock->advance(0x102);
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 1);
}

TEST_F(DrvYieldTest, AnOldDeadlineStaysExpiredAfterTheWrap) {
  start(0xFFFFF000u);
  std::uint32_t deadline = 0x10;
  DrvYield(countIdle, &deadline, 1);
  clock->advance(0x2000);  // the counter wrapped meanwhile
  EXPECT_EQ(DrvYield(countIdle, &deadline, 0), 1);
}

// Without the host's callback the wait still arms and expires on its own
// (the library's message pump takes the host's place).
TEST_F(DrvYieldTest, WithoutACallbackTheWaitStillEndsOnTime) {
  start(5000);
  std::uint32_t deadline = 300;
  EXPECT_EQ(DrvYield(nullptr, &deadline, 1), 0);
  EXPECT_EQ(deadline, 5300u);
  EXPECT_EQ(DrvYield(nullptr, &deadline, 0), 0);
  clock->advance(300);
  EXPECT_EQ(DrvYield(nullptr, &deadline, 0), 0) << "at the deadline it has not passed yet";
  clock->advance(1);
  EXPECT_EQ(DrvYield(nullptr, &deadline, 0), 1);
  std::uint32_t none = 0;
  EXPECT_EQ(DrvYield(nullptr, &none, 1), 0);
  EXPECT_EQ(none, 0u);
  clock->advance(0x7FFFFFFF);
  EXPECT_EQ(DrvYield(nullptr, &none, 0), 0) << "no deadline never expires";
  EXPECT_EQ(idleCalls, 0);
}

}  // namespace
