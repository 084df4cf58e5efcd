// The simulated input system as a keyboard hook sees it through the platform.
#include "kx/testing/input_system.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kx/platform/errors.h"
#include "kx/platform/keyboard.h"
#include "kx/platform/low_level_keyboard.h"

namespace {

using namespace kx::platform;
using kx::testing::SimulatedInput;

struct Seen {
  int code;
  std::uintptr_t virtualKey;
  std::uint32_t lParam;
};
std::vector<Seen> seen;
// What the hook does with each key-down: 0 pass, 1 swallow, 2 swallow and
// type Shift+B instead.
int action = 0;
KeyboardHook hook = nullptr;

std::intptr_t KX_STDCALL hookProc(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  const auto bits = static_cast<std::uint32_t>(lParam);
  seen.push_back({code, wParam, bits});
  const bool down = (bits & kKeyTransitionBit) == 0;
  if (code == kHcAction && down && wParam == 'A' && action != 0) {
    if (action == 2) {
      synthesizeKey(0x10, 0, 0);
      synthesizeKey('B', static_cast<std::uint8_t>(mapVirtualKey('B', 0)), 0);
      // Still inside the hook: nothing synthesised has come through yet.
      EXPECT_EQ(seen.size(), 1u);
      synthesizeKey('B', 0, kKeyEventKeyUp);
      synthesizeKey(0x10, 0, kKeyEventKeyUp);
    }
    return 1;
  }
  return callNextKeyboardHook(hook, code, wParam, lParam);
}

class InputSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    action = 0;
    hook = installKeyboardHook(hookProc, nullptr);
    ASSERT_NE(hook, nullptr);
  }
  void TearDown() override { removeKeyboardHook(hook); }
  SimulatedInput input;
};

TEST_F(InputSystemTest, EventsCarryTheWindowsKeyBits) {
  input.keyDown(0x70);
  input.keyDown(0x70, false, true);
  input.keyUp(0x21, true);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].lParam, 0x003B0001u);
  EXPECT_EQ(seen[1].lParam, 0x403B0001u);
  EXPECT_EQ(seen[2].lParam, 0xC1490001u);
  EXPECT_EQ(input.delivered().size(), 3u);
}

TEST_F(InputSystemTest, SynthesisedKeysComeThroughAfterTheHookReturns) {
  action = 2;
  input.keyDown('A');
  ASSERT_EQ(input.delivered().size(), 4u);
  EXPECT_EQ(input.delivered()[0].virtualKey, 0x10);
  EXPECT_EQ(input.delivered()[1].virtualKey, 'B');
  EXPECT_TRUE(input.delivered()[1].synthesized);
  EXPECT_FALSE(input.delivered()[3].down);
  EXPECT_EQ(input.state()[0x10] & 0x80, 0);

  input.clearDelivered();
  seen.clear();
  input.moveFocusAway(true);
  input.keyDown('A');
  EXPECT_TRUE(input.delivered().empty());
  EXPECT_EQ(input.lostToOtherApplication(), 4u);
}

TEST_F(InputSystemTest, APeekingApplicationCallsTheHookTwice) {
  input.peekFirst(true);
  action = 1;
  input.keyDown('A');
  EXPECT_EQ(input.hookCalls(kHcNoRemove), 1);
  EXPECT_EQ(input.hookCalls(kHcAction), 1);
  EXPECT_TRUE(input.delivered().empty());
}

TEST_F(InputSystemTest, KeyStateBelongsToEachThread) {
  input.tap(0x14);  // CapsLock toggles on
  std::uint8_t mine[256] = {};
  ASSERT_TRUE(getKeyboardState(mine));
  EXPECT_EQ(mine[0x14], 0x01);
  std::uint8_t other[256] = {};
  std::thread([&] { getKeyboardState(other); }).join();
  EXPECT_EQ(other[0x14], 0x00);
  mine[0x90] = 0x81;
  ASSERT_TRUE(setKeyboardState(mine));
  EXPECT_EQ(input.state()[0x90], 0x81);
}

TEST(InputSystemLayouts, CharactersFindTheirKeysOnEachLayout) {
  const struct {
    char ch;
    std::int16_t us, abnt2;
  } cases[] = {{'a', 'A', 'A'},     {'A', 0x141, 0x141}, {'7', '7', '7'},     {'/', 0xBF, 0xC1},
               {'?', 0x1BF, 0x1C1}, {'\xE7', -1, 0xBA},  {'}', 0x1DD, 0x1DC}, {'\x01', -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.ch)));
    {
      SimulatedInput us(SimulatedInput::Layout::kUs);
      EXPECT_EQ(vkKeyScan(c.ch), c.us);
    }
    SimulatedInput abnt2(SimulatedInput::Layout::kAbnt2);
    EXPECT_EQ(vkKeyScan(c.ch), c.abnt2);
  }
  SimulatedInput input;
  EXPECT_EQ(mapVirtualKey(0x70, 0), 0x3Bu);
}

TEST(InputSystemFaults, AFailedInstallGivesTheSystemError) {
  SimulatedInput input;
  input.failHookInstall(1428);
  EXPECT_EQ(installKeyboardHook(hookProc, nullptr), nullptr);
  EXPECT_EQ(lastError(), 1428u);
  EXPECT_FALSE(input.hooked());
}

// The low-level hook: what it read of each event, in order, and whether
// it swallows key-downs of 'A'.
std::vector<std::pair<int, LowLevelKeyEvent>> lowLevelSeen;
bool swallowA = false;
LowLevelKeyboardHook lowLevelHook = nullptr;

std::intptr_t KX_STDCALL lowLevelProc(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  const LowLevelKeyEvent event = lowLevelKeyEvent(wParam, lParam);
  lowLevelSeen.emplace_back(code, event);
  if (swallowA && event.virtualKey == 'A' && !event.keyUp) return 1;
  return callNextLowLevelKeyboardHook(lowLevelHook, code, wParam, lParam);
}

class LowLevelInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lowLevelSeen.clear();
    swallowA = false;
    seen.clear();
    action = 0;
    lowLevelHook = installLowLevelKeyboardHook(lowLevelProc, nullptr);
    ASSERT_NE(lowLevelHook, nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(removeLowLevelKeyboardHook(lowLevelHook));
    EXPECT_FALSE(input.lowLevelHooked());
  }
  SimulatedInput input;
};

TEST_F(LowLevelInputTest, EventsReadBackAsTheDesktopSentThem) {
  input.keyDown(0x70);
  input.keyUp(0x21, true);
  input.keyDown(0x12);  // Alt
  input.tap('K');
  input.keyUp(0x12);
  input.synthesize('B', 0, 0);
  const struct {
    KeyMessage message;
    std::uint32_t virtualKey, scanCode;
    bool extended, injected, altDown, keyUp;
  } expected[] = {
      {KeyMessage::kKeyDown, 0x70, 0x3B, false, false, false, false},
      {KeyMessage::kKeyUp, 0x21, 0x49, true, false, false, true},
      {KeyMessage::kSysKeyDown, 0x12, 0x38, false, false, true, false},
      {KeyMessage::kSysKeyDown, 'K', 0x25, false, false, true, false},
      {KeyMessage::kSysKeyUp, 'K', 0x25, false, false, true, true},
      {KeyMessage::kSysKeyUp, 0x12, 0x38, false, false, true, true},
      {KeyMessage::kKeyDown, 'B', 0x30, false, true, false, false},
  };
  ASSERT_EQ(lowLevelSeen.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& [code, e] = lowLevelSeen[i];
    EXPECT_EQ(code, kHcAction);
    EXPECT_EQ(e.message, expected[i].message);
    EXPECT_EQ(e.virtualKey, expected[i].virtualKey);
    EXPECT_EQ(e.scanCode, expected[i].scanCode);
    EXPECT_EQ(e.extended, expected[i].extended);
    EXPECT_EQ(e.injected, expected[i].injected);
    EXPECT_EQ(e.altDown, expected[i].altDown);
    EXPECT_EQ(e.keyUp, expected[i].keyUp);
  }
  EXPECT_EQ(input.lowLevelPassedOn().size(), std::size(expected));
  EXPECT_EQ(input.delivered().size(), std::size(expected));
}

TEST_F(LowLevelInputTest, ItRunsBeforeTheKeyboardHookAndCanSwallowTheKey) {
  hook = installKeyboardHook(hookProc, nullptr);
  ASSERT_NE(hook, nullptr);
  swallowA = true;
  input.tap('A');
  input.tap('C');
  removeKeyboardHook(hook);
  EXPECT_EQ(lowLevelSeen.size(), 4u);
  // The swallowed key-down reached neither the keyboard hook nor the application.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].lParam & kKeyTransitionBit, 0u);
  ASSERT_EQ(input.delivered().size(), 3u);
  EXPECT_FALSE(input.delivered()[0].down);
}

TEST_F(LowLevelInputTest, FedEventsReachOnlyTheLowLevelHook) {
  input.nextLowLevelAnswer(9);
  EXPECT_EQ(input.feedLowLevel({kHcNoRemove, kWmSysKeyUp, 'Z', kLowLevelUp | kLowLevelAltDown}), 9);
  ASSERT_EQ(lowLevelSeen.size(), 1u);
  EXPECT_EQ(lowLevelSeen[0].first, kHcNoRemove);
  EXPECT_EQ(lowLevelSeen[0].second.message, KeyMessage::kSysKeyUp);
  EXPECT_EQ(lowLevelSeen[0].second.virtualKey, static_cast<std::uint32_t>('Z'));
  EXPECT_TRUE(lowLevelSeen[0].second.keyUp);
  EXPECT_TRUE(lowLevelSeen[0].second.altDown);
  ASSERT_EQ(input.lowLevelPassedOn().size(), 1u);
  EXPECT_EQ(input.lowLevelPassedOn()[0].wParam, kWmSysKeyUp);
  EXPECT_EQ(input.lowLevelPassedOn()[0].lParam, input.lastLowLevelRecord());
  EXPECT_TRUE(input.delivered().empty());
}

TEST(LowLevelKeyEvents, AMissingRecordOrAnUnknownMessageReadsAsNothing) {
  const LowLevelKeyEvent none = lowLevelKeyEvent(kWmKeyUp, 0);
  EXPECT_EQ(none.message, KeyMessage::kKeyUp);
  EXPECT_EQ(none.virtualKey, 0u);
  EXPECT_FALSE(none.keyUp);
  EXPECT_EQ(lowLevelKeyEvent(0x0102, 0).message, KeyMessage::kOther);
}

TEST(InputSystemFaults, AFailedLowLevelInstallGivesTheSystemError) {
  SimulatedInput input;
  input.failLowLevelHookInstall(1428);
  EXPECT_EQ(installLowLevelKeyboardHook(lowLevelProc, nullptr), nullptr);
  EXPECT_EQ(lastError(), 1428u);
  EXPECT_FALSE(input.lowLevelHooked());
  // The keyboard hook is another thing, still there to install.
  KeyboardHook other = installKeyboardHook(hookProc, nullptr);
  EXPECT_NE(other, nullptr);
  removeKeyboardHook(other);
}

}  // namespace
