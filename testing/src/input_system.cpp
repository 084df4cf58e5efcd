/*
 * Simulates a keyboard for code that reaches the system through the two function tables, kSystem
 * and kLowLevel. The table functions forward to the newest live SimulatedInput, which holds the
 * hooks, the key state and a queue of pending events. Each event taken from the queue goes to the
 * low-level hook, then to the ordinary hook, and is recorded as delivered and applied to the key
 * state if neither swallows it. Keys that a hook synthesizes join the same queue, so they run
 * after the event being handled.
 */
#include "kx/testing/input_system.h"

#include <cstring>

#include "kx/platform/overrides.h"

namespace kx::testing {
namespace {

using namespace kx::platform;

// The simulator that the table functions serve. Each instance saves the former value and puts it
// back when destroyed, so nested instances must be destroyed in reverse order of creation.
SimulatedInput* installed = nullptr;

void* opInstall(KeyboardHookProc proc, void*, std::uint32_t* error) {
  return installed != nullptr ? installed->install(proc, error) : nullptr;
}
bool opRemove(void* hook) { return installed != nullptr && installed->remove(hook); }
// No further hook exists in the chain, and 0 means the key isn't swallowed, so a hook that returns
// this answer lets the key through.
std::intptr_t opNext(void*, int, std::uintptr_t, std::intptr_t) { return 0; }
bool opGet(std::uint8_t* state) {
  if (installed == nullptr) return false;
  // One byte for each virtual key, 256 in all; the caller's buffer must be that large.
  std::memcpy(state, installed->state().data(), 256);
  return true;
}
bool opSet(const std::uint8_t* state) {
  if (installed == nullptr) return false;
  std::memcpy(installed->state().data(), state, 256);
  return true;
}
void opSynthesize(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
  if (installed != nullptr) installed->synthesize(vk, scan, flags);
}
// MapVirtualKey's mode 2: the key's unshifted character (capitals for
// letters), on the US layout.
std::uint32_t characterOf(std::uint32_t virtualKey) {
  if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
    return virtualKey;
  }
  switch (virtualKey) {
    case 0x08:
      return 8;
    case 0x0D:
      return 13;
    case 0x20:
      return ' ';
    case 0xBA:
      return ';';
    case 0xBB:
      return '=';
    case 0xBC:
      return ',';
    case 0xBD:
      return '-';
    case 0xBE:
      return '.';
    case 0xBF:
      return '/';
    case 0xC0:
      return '`';
    case 0xDB:
      return '[';
    case 0xDC:
      return '\\';
    case 0xDD:
      return ']';
    case 0xDE:
      return '\'';
    default:
      return 0;
  }
}
std::uint32_t opMap(std::uint32_t code, std::uint32_t mapType) {
  if (installed == nullptr) return 0;
  // Mode 0 turns a virtual key into a scan code; modes other than 0 and 2 give 0, the same answer
  // as for an unknown key.
  if (mapType == 2) return characterOf(code);
  return mapType == 0 ? installed->scanCodeOf(code) : 0;
}
std::int16_t opScan(char ch) { return installed != nullptr ? installed->keyOf(ch) : -1; }

void* opInstallLowLevel(LowLevelKeyboardHookProc proc, void*, std::uint32_t* error) {
  return installed != nullptr ? installed->installLowLevel(proc, error) : nullptr;
}
bool opRemoveLowLevel(void* hook) {
  return installed != nullptr && installed->removeLowLevel(hook);
}
std::intptr_t opNextLowLevel(void* hook, int code, std::uintptr_t wParam, std::intptr_t lParam) {
  return installed != nullptr ? installed->passOnLowLevel(hook, code, wParam, lParam) : 0;
}

const KxLowLevelKeyboard kLowLevel = {sizeof(KxLowLevelKeyboard), opInstallLowLevel,
                                      opRemoveLowLevel, opNextLowLevel};

// The system's event record: five fields in the machine's (little-endian)
// order, the last pointer-sized.
constexpr std::size_t kRecordSize = 16 + sizeof(std::uintptr_t);
// Writes the low byte first whatever the host's order: 0x1D becomes 1D 00 00 00.
void putField(std::array<unsigned char, kRecordSize>& record, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) record[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

bool altHeld(const std::array<std::uint8_t, 256>& state) {
  // 0x12 is Alt without a side, 0xA4 and 0xA5 are left and right Alt, and 0x80 is the down bit.
  // All three are tested because run changes only the slot of the key it was given.
  return ((state[0x12] | state[0xA4] | state[0xA5]) & 0x80) != 0;
}

const KxKeyboardSystem kSystem = {sizeof(KxKeyboardSystem),
                                  opInstall,
                                  opRemove,
                                  opNext,
                                  opGet,
                                  opSet,
                                  opSynthesize,
                                  opMap,
                                  opScan};

// Lookup goes by virtual key, so two keys may share a scan code, as 0x13 and 0x90 share 0x45.
struct ScanCode {
  std::uint8_t virtualKey;
  std::uint8_t scan;
};
// Set-1 scan codes of the keys tests type.
constexpr ScanCode kScanCodes[] = {
    {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38},
    {0x13, 0x45}, {0x14, 0x3A}, {0x1B, 0x01}, {0x20, 0x39}, {0x21, 0x49}, {0x22, 0x51},
    {0x23, 0x4F}, {0x24, 0x47}, {0x25, 0x4B}, {0x26, 0x48}, {0x27, 0x4D}, {0x28, 0x50},
    {0x2D, 0x52}, {0x2E, 0x53}, {0x30, 0x0B}, {0x31, 0x02}, {0x32, 0x03}, {0x33, 0x04},
    {0x34, 0x05}, {0x35, 0x06}, {0x36, 0x07}, {0x37, 0x08}, {0x38, 0x09}, {0x39, 0x0A},
    {0x41, 0x1E}, {0x42, 0x30}, {0x43, 0x2E}, {0x44, 0x20}, {0x45, 0x12}, {0x46, 0x21},
    {0x47, 0x22}, {0x48, 0x23}, {0x49, 0x17}, {0x4A, 0x24}, {0x4B, 0x25}, {0x4C, 0x26},
    {0x4D, 0x32}, {0x4E, 0x31}, {0x4F, 0x18}, {0x50, 0x19}, {0x51, 0x10}, {0x52, 0x13},
    {0x53, 0x1F}, {0x54, 0x14}, {0x55, 0x16}, {0x56, 0x2F}, {0x57, 0x11}, {0x58, 0x2D},
    {0x59, 0x15}, {0x5A, 0x2C}, {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E},
    {0x74, 0x3F}, {0x75, 0x40}, {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44},
    {0x7A, 0x57}, {0x7B, 0x58}, {0x90, 0x45}, {0x91, 0x46},
};

// The Shift flag sits above the key byte: '?' on the US layout is 0x1BF, key 0xBF with Shift.
struct Typed {
  char ch;
  std::int16_t key;  // virtual key, 0x100 with Shift
};
// Where the two layouts differ.
constexpr Typed kUsKeys[] = {{'/', 0xBF},  {'?', 0x1BF}, {';', 0xBA}, {':', 0x1BA},
                             {'[', 0xDB},  {'{', 0x1DB}, {']', 0xDD}, {'}', 0x1DD},
                             {'\'', 0xDE}, {'"', 0x1DE}, {'~', 0x1C0}};
// The same key code can type different characters on the two layouts: 0xBF gives '/' on US but ';'
// here. The escaped characters are the small and capital c-cedilla in Latin-1.
constexpr Typed kAbnt2Keys[] = {{'/', 0xC1},    {'?', 0x1C1}, {';', 0xBF}, {':', 0x1BF},
                                {'[', 0xDD},    {'{', 0x1DD}, {']', 0xDC}, {'}', 0x1DC},
                                {'\'', 0xC0},   {'"', 0x1C0}, {'~', 0xDE}, {'\xE7', 0xBA},
                                {'\xC7', 0x1BA}};
// The same on both.
constexpr Typed kCommonKeys[] = {{' ', 0x20},  {',', 0xBC},  {'.', 0xBE},  {'-', 0xBD},
                                 {'=', 0xBB},  {'+', 0x1BB}, {'!', 0x131}, {'*', 0x138},
                                 {'(', 0x139}, {')', 0x130}, {'\r', 0x0D}, {'\t', 0x09}};

}  // namespace

const KxLowLevelKeyboard* SimulatedInput::lowLevelRoute() {
  return installed != nullptr ? &kLowLevel : nullptr;
}

SimulatedInput::SimulatedInput(Layout layout) : layout_(layout), previous_(installed) {
  installed = this;
}

SimulatedInput::~SimulatedInput() { installed = previous_; }

SimulatedInput* SimulatedInput::current() { return installed; }

const KxKeyboardSystem* SimulatedInput::route() {
  return installed != nullptr ? &kSystem : nullptr;
}

// Looks the code up without inserting it, so asking about a code that was never used gives 0 and
// leaves the counts unchanged.
int SimulatedInput::hookCalls(int code) const {
  auto it = calls_.find(code);
  return it != calls_.end() ? it->second : 0;
}

void* SimulatedInput::install(KeyboardHookProc proc, std::uint32_t* error) {
  // A non-zero hookError_ makes installation fail with that code and leaves any hook already in
  // place. On success error isn't written.
  if (hookError_ != 0) {
    *error = hookError_;
    return nullptr;
  }
  // There is one slot, so a second install replaces the first procedure while the handle stays the
  // same.
  proc_ = proc;
  ++installs_;
  return &token_;
}

bool SimulatedInput::remove(void* hook) {
  // Fails for a foreign handle and for a second removal.
  if (hook != &token_ || proc_ == nullptr) return false;
  proc_ = nullptr;
  return true;
}

void* SimulatedInput::installLowLevel(LowLevelKeyboardHookProc proc, std::uint32_t* error) {
  // The low-level hook has its own error, slot, count and handle, so either hook can be made to
  // fail without the other.
  if (lowLevelHookError_ != 0) {
    *error = lowLevelHookError_;
    return nullptr;
  }
  lowLevelProc_ = proc;
  ++lowLevelInstalls_;
  return &lowLevelToken_;
}

bool SimulatedInput::removeLowLevel(void* hook) {
  if (hook != &lowLevelToken_ || lowLevelProc_ == nullptr) return false;
  lowLevelProc_ = nullptr;
  return true;
}

std::intptr_t SimulatedInput::passOnLowLevel(void*, int code, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
  // Records what the hook handed on. If the hook returns the answer given here, a non-zero
  // nextLowLevelAnswer_ makes run treat the key as swallowed.
  passedOn_.push_back({code, wParam, lParam});
  return nextLowLevelAnswer_;
}

std::intptr_t SimulatedInput::callLowLevel(int code, std::uint32_t message, std::uint8_t virtualKey,
                                           std::uint32_t flags) {
  // Without a hook the answer is 0, which run reads as not swallowed.
  if (lowLevelProc_ == nullptr) return 0;
  // Zero-filled, so the fields at 12 and 16 that aren't set below read as 0. The record lives on
  // this stack frame: a hook may read it during the call, but afterwards lastRecord_ is just a
  // number to compare.
  std::array<unsigned char, kRecordSize> record{};
  putField(record, 0, virtualKey);
  putField(record, 4, scanCodeOf(virtualKey));
  putField(record, 8, flags);
  // The time field stays 0: reading the clock here would move a virtual one.
  lastRecord_ = reinterpret_cast<std::intptr_t>(record.data());
  return lowLevelProc_(code, message, lastRecord_);
}

std::intptr_t SimulatedInput::feedLowLevel(const LowLevelFeed& feed) {
  // Goes straight to the hook, past the queue, so neither the key state nor the delivered list
  // changes whatever the hook answers.
  return callLowLevel(feed.code, feed.message, feed.virtualKey, feed.flags);
}

void SimulatedInput::keyDown(std::uint8_t virtualKey, bool extended, bool repeat) {
  event({virtualKey, true, extended, repeat, false});
}

void SimulatedInput::keyUp(std::uint8_t virtualKey, bool extended) {
  // The fourth field says the key was down before, which holds for a release, so it is set here.
  event({virtualKey, false, extended, true, false});
}

void SimulatedInput::tap(std::uint8_t virtualKey, bool extended) {
  keyDown(virtualKey, extended);
  keyUp(virtualKey, extended);
}

// The scan code argument is ignored; hooks are given the one looked up from the virtual key.
void SimulatedInput::synthesize(std::uint8_t virtualKey, std::uint8_t, std::uint32_t flags) {
  const bool down = (flags & kKeyEventKeyUp) == 0;
  // Read when the key is synthesized, not when the queue reaches it, so events still waiting don't
  // count.
  const bool wasDown = (state()[virtualKey] & 0x80) != 0;
  event({virtualKey, down, (flags & kKeyEventExtended) != 0, down ? wasDown : true, true});
}

void SimulatedInput::event(const Pending& e) {
  stream_.push_back(e);
  // A hook that synthesizes a key gets here while the loop below is running. Returning keeps
  // events from nesting: if the hook for 'A' synthesizes a backspace, 'A' is finished first and
  // the outer loop then takes the backspace.
  if (running_) return;  // comes through after the hook returns
  running_ = true;
  while (!stream_.empty()) {
    // Copied, because pop_front destroys the element and run may add to the queue.
    const Pending next = stream_.front();
    stream_.pop_front();
    run(next);
  }
  running_ = false;
}

void SimulatedInput::run(const Pending& e) {
  // With the focus elsewhere a synthesized key is only counted: no hook sees it and the key state
  // stays as it was.
  if (e.synthesized && focusAway_) {
    ++elsewhere_;
    return;
  }
  {
    const bool isAlt = e.virtualKey == 0x12 || e.virtualKey == 0xA4 || e.virtualKey == 0xA5;
    // The state doesn't include this event yet. Pressing Alt therefore needs the second test,
    // while releasing it still finds Alt held and is sent as a system key too.
    const bool alt = altHeld(state()) || (isAlt && e.down);
    std::uint32_t flags = 0;
    if (e.extended) flags |= kLowLevelExtended;
    if (e.synthesized) flags |= kLowLevelInjected;
    if (alt) flags |= kLowLevelAltDown;
    if (!e.down) flags |= kLowLevelUp;
    const std::uint32_t message =
        alt ? (e.down ? kWmSysKeyDown : kWmSysKeyUp) : (e.down ? kWmKeyDown : kWmKeyUp);
    if (callLowLevel(kHcAction, message, e.virtualKey, flags) != 0) return;  // swallowed
  }
  // Repeat count 1 in the low word and the scan code from bit 16: pressing 'A' (scan 0x1E) gives
  // 0x001E0001.
  auto lParam = static_cast<std::uint32_t>(1 | (scanCodeOf(e.virtualKey) << 16));
  if (e.extended) lParam |= kKeyExtendedBit;
  if (e.repeat) lParam |= kKeyPreviousDownBit;
  if (!e.down) lParam |= kKeyTransitionBit;
  // Going through int32_t extends the sign, so a release, which sets the top bit, is negative in a
  // 64-bit lParam as well.
  const auto l = static_cast<std::intptr_t>(static_cast<std::int32_t>(lParam));
  // Imitates a program that peeks at a message before removing it: the hook sees the key twice,
  // and its answer to this first call is ignored.
  if (proc_ != nullptr && peekFirst_) {
    ++calls_[kHcNoRemove];
    proc_(kHcNoRemove, e.virtualKey, l);
  }
  // Tested again because the hook may have removed itself during the peek call.
  if (proc_ != nullptr) {
    ++calls_[kHcAction];
    if (proc_(kHcAction, e.virtualKey, l) != 0) return;  // swallowed
  }
  delivered_.push_back({e.virtualKey, e.down, e.extended, e.synthesized});
  std::uint8_t& key = state()[e.virtualKey];
  if (e.down) {
    // Bit 0x01 is the toggle and 0x80 means down. Caps Lock goes from 0x00 to 0x81 when pressed
    // and 0x01 when released, then 0x80 and 0x00 the next time. An auto-repeat finds 0x80 set and
    // leaves the toggle alone.
    if ((key & 0x80) == 0) key ^= 0x01;  // toggles turn on a fresh press
    key |= 0x80;
  } else {
    key &= 0x7F;
  }
}

std::uint32_t SimulatedInput::scanCodeOf(std::uint32_t virtualKey) const {
  for (const ScanCode& s : kScanCodes) {
    if (s.virtualKey == virtualKey) return s.scan;
  }
  // Keys missing from the table, such as the punctuation key 0xBF, go through with scan code 0.
  return 0;
}

std::int16_t SimulatedInput::keyOf(char ch) const {
  // Letter keys are coded by their capitals: 'a' gives 0x41, and 'A' gives 0x141 with the Shift
  // flag.
  if (ch >= 'a' && ch <= 'z') return static_cast<std::int16_t>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return static_cast<std::int16_t>(0x100 | ch);
  if (ch >= '0' && ch <= '9') return ch;
  for (const Typed& t : kCommonKeys) {
    if (t.ch == ch) return t.key;
  }
  if (layout_ == Layout::kUs) {
    for (const Typed& t : kUsKeys) {
      if (t.ch == ch) return t.key;
    }
  } else {
    for (const Typed& t : kAbnt2Keys) {
      if (t.ch == ch) return t.key;
    }
  }
  // No key types this character; '_', for example, is in none of the tables.
  return -1;
}

}  // namespace kx::testing
