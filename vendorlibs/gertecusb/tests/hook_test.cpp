// Card reads, operator keys and the echo through the simulated keyboard's
// hook.
#include <thread>

#include "tec65_fixture.h"

namespace kx::gertecusb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr std::uint8_t kOpenBracket = 0xDB;
constexpr std::uint8_t kCloseBracket = 0xDD;
constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;

class HookTest : public Tec65Test {
 protected:
  void typeText(const std::string& keys) {
    for (char c : keys) type(static_cast<std::uint8_t>(c));
  }
  void swipeCard() {
    type(kOpenBracket);
    typeText("123");
    type(kCloseBracket);
    typeText("45");
    type(kEnter);
  }
  std::uint32_t cardMessage() {
    std::int32_t id = 0;
    tec.GetMCRMsg(&id);
    return static_cast<std::uint32_t>(id);
  }
};

TEST_F(HookTest, ACardReadIsAnnouncedAndReadBack) {
  open();
  tec.SetCard(1);
  swipeCard();
  const auto sent = desktop.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, desktop.idOf("TEC65 - MCR Message"));
  EXPECT_EQ(sent[0].message, cardMessage());
  EXPECT_EQ(sent[0].wParam, 7u);
  EXPECT_EQ(sent[0].lParam, 0);
  char card[400] = {};
  tec.GetMCRBuf(card);
  EXPECT_STREQ(card, "[123]45");
  tec.GetMCRBuf(card);
  EXPECT_STREQ(card, "");
  // Every stroke reached the application unchanged.
  EXPECT_EQ(input.delivered().size(), 16u);
}

TEST_F(HookTest, WithoutCardModeTheBracketIsTypedAndEchoed) {
  open();
  tec.SetEcho(1, 0);
  swipeCard();
  EXPECT_TRUE(desktop.sent().empty());
  ASSERT_TRUE(bus.waitForReports(7, 5s));
  std::string echoed;
  for (const auto& r : bus.reports()) echoed += static_cast<char>(r.data()[0]);
  EXPECT_EQ(echoed, "[123]45");
}

TEST_F(HookTest, ALongCardReadKeepsItsFirst399Characters) {
  open();
  tec.SetCard(1);
  type(kOpenBracket);
  for (int i = 0; i < 450; ++i) type('7');
  type(kCloseBracket);
  type(kEnter);
  char card[400] = {};
  tec.GetMCRBuf(card);
  EXPECT_EQ(std::string(card), "[" + std::string(398, '7'));
  EXPECT_EQ(desktop.sent().at(0).wParam, 399u);
}

TEST_F(HookTest, AnOperatorKeyIsReadBackAndNotEchoed) {
  open();
  tec.SetOpKey(1);
  tec.SetEcho(1, 0);
  bus.clearReports();
  type('1', true);  // '!'
  type('A');
  type('B');
  char key = 0;
  tec.ReadOpKey(&key);
  EXPECT_EQ(key, 'a');
  // The echo goes out in typing order: once a key typed last is echoed, an
  // echo of the operator key (or a second one of 'B') would be out before it.
  type('C');
  ASSERT_TRUE(bus.waitForReports(2, 5s));
  const auto reports = bus.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].data(), (Bytes{'b'}));
  EXPECT_EQ(reports[1].data(), (Bytes{'c'}));
}

TEST_F(HookTest, MaskedEchoShowsStarsAndBackspaceErases) {
  open();
  tec.SetEcho(1, 1);
  typeText("1234");
  type(kBackspace);
  ASSERT_TRUE(bus.waitForReports(5, 5s));
  const auto reports = sent();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reports[i], (std::pair<int, Bytes>{24, {'*'}}));
  EXPECT_EQ(reports[4], (std::pair<int, Bytes>{17, {}}));
}

TEST_F(HookTest, ShiftGivesTheKeyboardsShiftedCharacters) {
  open();
  tec.SetEcho(1, 0);
  type('3', true);
  type('6', true);
  type('Q', true);
  type('Q');
  ASSERT_TRUE(bus.waitForReports(3, 5s));
  std::string echoed;
  for (const auto& r : bus.reports()) echoed += static_cast<char>(r.data()[0]);
  EXPECT_EQ(echoed, "$Qq");  // 0xA8 is not echoed
}

TEST_F(HookTest, ReleasesNeverStoreACharacter) {
  open();
  tec.SetCard(1);
  input.keyDown(kOpenBracket);
  input.keyUp(kOpenBracket);
  input.keyUp('5');
  input.keyUp(kCloseBracket);
  input.keyUp(kEnter);
  char card[400] = {};
  tec.GetMCRBuf(card);
  EXPECT_STREQ(card, "[");
  EXPECT_TRUE(desktop.sent().empty());
}

// What the hook makes of each kind of low-level event, fed as the desktop
// feeds it: a '5' in the middle of a card read is stored only when decoded
// as pressed, and an Enter after the closing ']' ends the read when decoded
// at all (pressed or released). Every event goes on to the next hook with
// what it came with, and the next hook's answer is the hook's.
TEST_F(HookTest, EachLowLevelEventIsDecodedOrPassedOnByItsKind) {
  using Feed = kx::testing::SimulatedInput::LowLevelFeed;
  using namespace kx::platform;
  const struct {
    const char* name;
    int code;
    std::uint32_t message;
    std::uint32_t flags;
    bool stored;
    bool endsRead;
  } cases[] = {
      {"key down", kHcAction, kWmKeyDown, 0, true, true},
      {"extended key down", kHcAction, kWmKeyDown, kLowLevelExtended, true, true},
      {"key up", kHcAction, kWmKeyUp, kLowLevelUp, false, true},
      {"system key down", kHcAction, kWmSysKeyDown, kLowLevelAltDown, false, false},
      {"system key up", kHcAction, kWmSysKeyUp, kLowLevelAltDown | kLowLevelUp, false, false},
      {"injected down", kHcAction, kWmKeyDown, kLowLevelInjected, false, false},
      {"injected up", kHcAction, kWmKeyUp, kLowLevelInjected | kLowLevelUp, false, false},
      {"injected from a lower level", kHcAction, kWmKeyDown,
       kLowLevelInjected | kLowLevelLowerIntegrityInjected, false, false},
      {"no-remove code", kHcNoRemove, kWmKeyDown, 0, false, false},
      {"negative code", -1, kWmKeyDown, 0, false, false},
  };
  open();
  tec.SetCard(1);
  input.nextLowLevelAnswer(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char card[400] = {};
    tec.GetMCRBuf(card);
    const std::size_t announced = desktop.sent().size();
    type(kOpenBracket);
    type('1');
    const auto before = input.lowLevelPassedOn().size();
    EXPECT_EQ(input.feedLowLevel(Feed{c.code, c.message, '5', c.flags}), 7);
    ASSERT_EQ(input.lowLevelPassedOn().size(), before + 1);
    const auto passed = input.lowLevelPassedOn().back();
    EXPECT_EQ(passed.code, c.code);
    EXPECT_EQ(passed.wParam, c.message);
    EXPECT_EQ(passed.lParam, input.lastLowLevelRecord());
    type(kCloseBracket);
    input.feedLowLevel(Feed{c.code, c.message, kEnter, c.flags});
    EXPECT_EQ(input.lowLevelPassedOn().size(), before + 4);  // '5', ']' down and up, Enter
    EXPECT_EQ(desktop.sent().size() - announced, c.endsRead ? 1u : 0u);
    // An Enter not decoded leaves the read open: a real one ends it.
    if (!c.endsRead) type(kEnter);
    tec.GetMCRBuf(card);
    EXPECT_STREQ(card, c.stored ? "[15]" : "[1]");
  }
}

// The operator's own keys typed with Alt held, and keys another program
// synthesises, reach the application but are no echo.
TEST_F(HookTest, AltKeysAndSynthesisedKeysAreNotEchoed) {
  open();
  tec.SetEcho(1, 0);
  input.keyDown(0x12);
  type('A');
  input.keyUp(0x12);
  input.synthesize('B', 0, 0);
  input.synthesize('B', 0, kx::platform::kKeyEventKeyUp);
  type('C');
  ASSERT_TRUE(bus.waitForReports(1, 5s));
  // The echo keeps typing order: had 'a' or 'b' been echoed, it would be
  // out before 'c'.
  const auto reports = bus.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].data(), (Bytes{'c'}));
  EXPECT_EQ(input.delivered().size(), 8u);
}

TEST_F(HookTest, ASecondOpenAddsNoSecondHook) {
  open();
  tec.OpenTec65();
  EXPECT_EQ(input.lowLevelHookInstalls(), 1);
  tec.CloseTec65();
  EXPECT_FALSE(input.lowLevelHooked());
}

TEST_F(HookTest, TheHookIsTheLowLevelOne) {
  open();
  EXPECT_TRUE(input.lowLevelHooked());
  EXPECT_FALSE(input.hooked());
}

TEST_F(HookTest, AFailedHookLeavesTheRestWorking) {
  input.failLowLevelHookInstall(5);
  open();
  EXPECT_FALSE(input.lowLevelHooked());
  EXPECT_EQ(tec.FormFeed(), 1);
}

// The receivers of the announcement: a hung window is skipped, and a window
// on another thread reads the card back while the hook waits for it.
TEST_F(HookTest, TheAnnouncementSkipsHungWindowsAndLetsOtherThreadsReadTheCard) {
  open();
  tec.SetCard(1);
  desktop.addWindow(kx::testing::FakeDesktop::Receiver::kHung);
  std::string read;
  auto getMcrBuf = tec.GetMCRBuf;
  desktop.addWindow(kx::testing::FakeDesktop::Receiver::kOtherThread,
                    [&read, getMcrBuf](const kx::testing::SentMessage&) {
                      char card[400] = {};
                      getMcrBuf(card);
                      read = card;
                    });
  swipeCard();
  EXPECT_EQ(desktop.stalledSends(), 0);
  EXPECT_EQ(desktop.unansweredSends(), 0);
  ASSERT_EQ(desktop.sent().size(), 1u);
  EXPECT_GT(desktop.sent()[0].timeoutMs, 0u);
  EXPECT_LT(desktop.sent()[0].timeoutMs, 0xFFFFFFFFu);
  EXPECT_EQ(read, "[123]45");
}

TEST_F(HookTest, LockKeysAreToggledBySynthesisedStrokes) {
  open();
  EXPECT_EQ(tec.SetNumL(1), 1);
  EXPECT_EQ(input.state()[0x90] & 1, 1);
  EXPECT_EQ(tec.SetNumL(1), 1);
  EXPECT_EQ(input.state()[0x90] & 1, 1);
  EXPECT_EQ(tec.SetPIN(0), 1);
  EXPECT_EQ(tec.SetNumL(0), 1);
  EXPECT_EQ(input.state()[0x90] & 1, 0);
}

}  // namespace
}  // namespace kx::gertecusb::test
