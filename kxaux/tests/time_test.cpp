// The tick counter, KXAUX_Yield and KXAUX_Wait on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "kx/kxaux.h"
#include "kx/platform/messages.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace platform = kx::platform;
using kx::testing::VirtualClock;

// Collects dispatched messages; may move the clock on for each, as a slow
// window procedure would.
struct Dispatched {
  static std::vector<std::uint32_t> seen;
  static std::uint32_t costMs;
  static void record(const platform::Message& m) {
    seen.push_back(m.message);
    if (costMs != 0) VirtualClock::current()->advance(costMs);
  }
};
std::vector<std::uint32_t> Dispatched::seen;
std::uint32_t Dispatched::costMs = 0;

class YieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dispatched::seen.clear();
    Dispatched::costMs = 0;
    previous_ = platform::setMessageDispatcher(&Dispatched::record);
  }
  void TearDown() override {
    platform::Message m;
    while (platform::peekMessage(&m, true)) {
    }
    platform::setMessageDispatcher(previous_);
  }

 private:
  platform::MessageDispatcher previous_ = nullptr;
};

TEST(GetCurrentTime, IsThePlatformTickCounter) {
  VirtualClock clock(123456);
  clock.setStepPerRead(0);
  EXPECT_EQ(KXAUX_GetCurrentTime(), 123456u);
  clock.advance(44);
  EXPECT_EQ(KXAUX_GetCurrentTime(), 123500u);
}

TEST_F(YieldTest, ArmingTurnsASpanIntoATickAndLeavesNoDeadlineAlone) {
  VirtualClock clock(5000);
  clock.setStepPerRead(0);
  std::uint32_t none = 0;
  EXPECT_EQ(KXAUX_Yield(&none, 1), 0);
  EXPECT_EQ(none, 0u);
  std::uint32_t deadline = 100;
  EXPECT_EQ(KXAUX_Yield(&deadline, 1), 0);
  EXPECT_EQ(deadline, 5100u);
}

TEST_F(YieldTest, AnArmedDeadlineEndsOnlyOnceItLiesBehind) {
  VirtualClock clock(5000);
  clock.setStepPerRead(0);
  std::uint32_t deadline = 100;
  KXAUX_Yield(&deadline, 1);
  clock.advance(100);
  EXPECT_EQ(KXAUX_Yield(&deadline, 0), 0);  // exactly at the deadline: not yet
  clock.advance(1);
  EXPECT_EQ(KXAUX_Yield(&deadline, 0), 1);
}

TEST_F(YieldTest, NoDeadlineNeverEnds) {
  VirtualClock clock(5000);
  std::uint32_t none = 0;
  clock.advance(0x90000000u);
  EXPECT_EQ(KXAUX_Yield(&none, 0), 0);
}

TEST_F(YieldTest, EmptyQueueAndOpenDeadlineReturnAtOnce) {
  VirtualClock clock(5000);
  clock.setStepPerRead(0);
  std::uint32_t deadline = 100;
  KXAUX_Yield(&deadline, 1);
  EXPECT_EQ(KXAUX_Yield(&deadline, 0), 0);
  EXPECT_EQ(clock.now(), 5000u);
}

// Deadlines near the counter's wrap: the wait ends on time, neither at the
// wrap nor never.
TEST_F(YieldTest, ADeadlineAcrossTheWrapEndsOnTime) {
  struct Case {
    std::uint32_t start;
    std::uint32_t span;
  };
  const Case cases[] = {{0xFFFFFF00u, 0x200u}, {0xFFFFFFFFu, 10u}, {0xFFFFFF00u, 0xFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    VirtualClock clock(c.start);
    clock.setStepPerRead(0);
    std::uint32_t deadline = c.span;
    KXAUX_Yield(&deadline, 1);
    std::uint32_t waited = 0;
    while (KXAUX_Yield(&deadline, 0) == 0 && waited < 10 * c.span) {
      clock.advance(1);
      ++waited;
    }
    EXPECT_EQ(waited, c.span + 1);
  }
}

TEST_F(YieldTest, ADeadlineThatWrapsToZeroStillEnds) {
  VirtualClock clock(0xFFFFFF00u);
  clock.setStepPerRead(0);
  std::uint32_t deadline = 0x100;  // now + span is exactly 2^32
  KXAUX_Yield(&deadline, 1);
  EXPECT_NE(deadline, 0u);
  clock.advance(0x100);
  EXPECT_EQ(KXAUX_Yield(&deadline, 0), 0);
  clock.advance(2);
  EXPECT_EQ(KXAUX_Yield(&deadline, 0), 1);
}

TEST_F(YieldTest, PendingMessagesAreDispatchedInOrder) {
  VirtualClock clock(5000);
  std::uint32_t deadline = 1000;
  KXAUX_Yield(&deadline, 1);
  for (std::uint32_t m = 1; m <= 3; ++m)
    platform::postMessage(nullptr, platform::kWmUser + m, 0, 0);
  EXPECT_EQ(KXAUX_Yield(&deadline, 0), 0);
  EXPECT_EQ(Dispatched::seen,
            (std::vector<std::uint32_t>{platform::kWmUser + 1, platform::kWmUser + 2,
                                        platform::kWmUser + 3}));
  EXPECT_FALSE(platform::peekMessage(nullptr, false));
}

TEST_F(YieldTest, ADeadlinePassingWhileDispatchingEndsTheCall) {
  VirtualClock clock(5000);
  clock.setStepPerRead(0);
  Dispatched::costMs = 60;
  std::uint32_t deadline = 100;
  KXAUX_Yield(&deadline, 1);
  for (std::uint32_t m = 1; m <= 5; ++m)
    platform::postMessage(nullptr, platform::kWmUser + m, 0, 0);
  EXPECT_EQ(KXAUX_Yield(&deadline, 0), 1);
  EXPECT_EQ(Dispatched::seen.size(), 2u);
  EXPECT_TRUE(platform::peekMessage(nullptr, false));
}

// The host's loop must still see the quit request after a wait pumped messages.
TEST_F(YieldTest, AQuitRequestStaysForTheHost) {
  VirtualClock clock(5000);
  std::uint32_t deadline = 1000;
  KXAUX_Yield(&deadline, 1);
  platform::postMessage(nullptr, platform::kWmUser, 0, 0);
  platform::postQuitMessage(7);
  EXPECT_EQ(KXAUX_Yield(&deadline, 0), 0);
  EXPECT_EQ(Dispatched::seen, std::vector<std::uint32_t>{platform::kWmUser});
  platform::Message m;
  ASSERT_TRUE(platform::peekMessage(&m, true));
  EXPECT_EQ(m.message, platform::kWmQuit);
  EXPECT_EQ(m.wParam, 7u);
}

TEST(Wait, ZeroReturnsAtOnce) {
  VirtualClock clock(5000);
  const std::uint32_t end = KXAUX_Wait(0);
  EXPECT_LE(end - 5000u, 2u);
}

TEST(Wait, SpinsUntilTheTimeHasPassedAndReturnsTheTick) {
  VirtualClock clock(5000);
  const std::uint32_t end = KXAUX_Wait(250);
  EXPECT_GE(end - 5000u, 250u);
  EXPECT_LE(end - 5000u, 252u);
  EXPECT_EQ(end, clock.now());
}

TEST(Wait, AWaitAcrossTheWrapLastsItsTime) {
  VirtualClock clock(0xFFFFFF00u);
  const std::uint32_t end = KXAUX_Wait(0x200);
  EXPECT_GE(end - 0xFFFFFF00u, 0x200u);
  EXPECT_LE(end - 0xFFFFFF00u, 0x202u);
}

TEST(WaitForByte, AByteTimeOutAcrossTheWrapLastsItsTime) {
  VirtualClock clock(0xFFFFFF80u);
  kx::testing::FakeSerialPort device(7);
  std::int32_t port = KXAUX_OpenComm(-1, "COM7:9600,N,8,1", nullptr, 1024, 1024);
  ASSERT_GE(port, 0);
  const std::uint32_t start = clock.now();
  EXPECT_EQ(KXAUX_GetCommCharWait(port, 500), -1);
  EXPECT_GE(clock.now() - start, 500u);
  EXPECT_LE(clock.now() - start, 503u);
  const std::uint32_t drainStart = clock.now();
  for (int i = 0; i < 300; ++i) KXAUX_PostCommChar(port, 'a');  // about 313 ms
  EXPECT_EQ(KXAUX_WaitOutQueEmpty(port, 100), 0);
  EXPECT_GE(clock.now() - drainStart, 100u);
  KXAUX_CloseComm(&port);
}

}  // namespace
