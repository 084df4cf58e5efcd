// The keyboard of a Windows desktop, for tests. While it lives, the
// platform's keyboard calls of the process (loaded modules too) reach it:
// one keyboard hook and one low-level hook at a time, a key state per
// thread, synthesised keys and a layout to find a character's key.
//
// Each key event first goes through the low-level hook, as the desktop
// calls it: the key message (WM_SYSKEY* while Alt is held) and the address
// of an event record laid out as Windows lays it out (virtual key, scan
// code, flags, time, extra information); synthesised keys carry the
// injected flag. A low-level hook that answers nonzero swallows the event.
// Tests may also feed the low-level hook an event of their own making
// (feedLowLevel), which goes nowhere else.
//
// A key event goes through the hook with the Windows lParam bits (repeat
// count 1, scan code, extended bit, previous-state bit, transition bit);
// optionally first with HC_NOREMOVE, as when an application peeks at its
// queue. What the hook passes on reaches the application (delivered()) and
// its thread's key state. Keys synthesised while the hook runs are put into
// the input stream and come through the hook after it returns, in order;
// when the focus has moved to another application they go there instead:
// the hook never sees them and the key state is not this thread's.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "kx/platform/keyboard.h"
#include "kx/platform/low_level_keyboard.h"

struct KxKeyboardSystem;
struct KxLowLevelKeyboard;

namespace kx::testing {

struct KeyEvent {
  std::uint8_t virtualKey = 0;
  bool down = true;
  bool extended = false;
  bool synthesized = false;
};

class SimulatedInput {
 public:
  enum class Layout { kUs, kAbnt2 };

  explicit SimulatedInput(Layout layout = Layout::kUs);
  ~SimulatedInput();
  SimulatedInput(const SimulatedInput&) = delete;
  SimulatedInput& operator=(const SimulatedInput&) = delete;

  static SimulatedInput* current();
  static const KxKeyboardSystem* route();
  static const KxLowLevelKeyboard* lowLevelRoute();

  // Faults and conditions.
  void failHookInstall(std::uint32_t error) { hookError_ = error; }
  void failLowLevelHookInstall(std::uint32_t error) { lowLevelHookError_ = error; }
  // What the next low-level hook answers to whoever calls it on.
  void nextLowLevelAnswer(std::intptr_t answer) { nextLowLevelAnswer_ = answer; }
  void peekFirst(bool peek) { peekFirst_ = peek; }
  void moveFocusAway(bool away) { focusAway_ = away; }

  // The operator's keys. `repeat` marks an auto-repeated key-down.
  void keyDown(std::uint8_t virtualKey, bool extended = false, bool repeat = false);
  void keyUp(std::uint8_t virtualKey, bool extended = false);
  void tap(std::uint8_t virtualKey, bool extended = false);

  // One low-level hook call as fed by feedLowLevel: the record's fields.
  struct LowLevelFeed {
    int code = kx::platform::kHcAction;
    std::uint32_t message = kx::platform::kWmKeyDown;
    std::uint8_t virtualKey = 0;
    std::uint32_t flags = 0;
  };
  // Calls the low-level hook alone with `feed` (scan code from the layout)
  // and answers what it answered; 0 without a hook.
  std::intptr_t feedLowLevel(const LowLevelFeed& feed);

  // A call a low-level hook made to the next hook.
  struct PassedOn {
    int code;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  const std::vector<PassedOn>& lowLevelPassedOn() const { return passedOn_; }
  // The address of the record of the last event given to the low-level hook.
  std::intptr_t lastLowLevelRecord() const { return lastRecord_; }

  bool hooked() const { return proc_ != nullptr; }
  bool lowLevelHooked() const { return lowLevelProc_ != nullptr; }
  int lowLevelHookInstalls() const { return lowLevelInstalls_; }
  // Hooks installed so far (a second one replaces the first here; Windows
  // would keep both).
  int hookInstalls() const { return installs_; }
  const std::vector<KeyEvent>& delivered() const { return delivered_; }
  void clearDelivered() { delivered_.clear(); }
  // Events that went to another application while the focus was away.
  std::size_t lostToOtherApplication() const { return elsewhere_; }
  // How many times the hook was called with each code.
  int hookCalls(int code) const;
  std::array<std::uint8_t, 256>& state() { return stateOf(std::this_thread::get_id()); }

  // Used by the seam.
  void* install(kx::platform::KeyboardHookProc proc, std::uint32_t* error);
  bool remove(void* hook);
  void* installLowLevel(kx::platform::LowLevelKeyboardHookProc proc, std::uint32_t* error);
  bool removeLowLevel(void* hook);
  std::intptr_t passOnLowLevel(void* hook, int code, std::uintptr_t wParam, std::intptr_t lParam);
  void synthesize(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags);
  std::uint32_t scanCodeOf(std::uint32_t virtualKey) const;
  std::int16_t keyOf(char ch) const;

 private:
  struct Pending {
    std::uint8_t virtualKey;
    bool down;
    bool extended;
    bool repeat;
    bool synthesized;
  };
  void event(const Pending& e);
  void run(const Pending& e);
  std::intptr_t callLowLevel(int code, std::uint32_t message, std::uint8_t virtualKey,
                             std::uint32_t flags);
  std::array<std::uint8_t, 256>& stateOf(std::thread::id thread) { return states_[thread]; }

  Layout layout_;
  kx::platform::KeyboardHookProc proc_ = nullptr;
  std::uint32_t hookError_ = 0;
  bool peekFirst_ = false;
  bool focusAway_ = false;
  bool running_ = false;
  std::deque<Pending> stream_;
  std::vector<KeyEvent> delivered_;
  std::size_t elsewhere_ = 0;
  std::map<int, int> calls_;
  std::map<std::thread::id, std::array<std::uint8_t, 256>> states_;
  int installs_ = 0;
  int token_ = 0;  // the hook handle points here
  kx::platform::LowLevelKeyboardHookProc lowLevelProc_ = nullptr;
  std::uint32_t lowLevelHookError_ = 0;
  std::intptr_t nextLowLevelAnswer_ = 0;
  int lowLevelInstalls_ = 0;
  int lowLevelToken_ = 0;  // the low-level hook handle points here
  std::vector<PassedOn> passedOn_;
  std::intptr_t lastRecord_ = 0;
  SimulatedInput* previous_;
};

}  // namespace kx::testing
