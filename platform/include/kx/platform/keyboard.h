// The keyboard as a system-wide hook and the keyboard state see it, with
// Win32 semantics: SetWindowsHookEx(WH_KEYBOARD) for every thread,
// CallNextHookEx, UnhookWindowsHookEx, Get/SetKeyboardState, keybd_event,
// MapVirtualKeyA and VkKeyScanA.
//
// The POSIX backend has no system-wide hook: installing one fails as
// SetWindowsHookEx fails (kErrNotSupported), and there is no layout to find
// a character's key on. Tests replace the whole keyboard through the seam in
// overrides.h (keyboardSystem): a simulated input system.
#pragma once
#include <cstdint>

#include "kx/platform/abi.h"

namespace kx::platform {

// Hook codes, key-event bits (lParam) and synthesised-key flags, with
// Windows' values.
enum : int { kHcAction = 0, kHcNoRemove = 3 };
enum : std::uint32_t {
  kKeyExtendedBit = 0x01000000,
  kKeyPreviousDownBit = 0x40000000,
  kKeyTransitionBit = 0x80000000,  // set on release
};
enum : std::uint32_t { kKeyEventExtended = 0x0001, kKeyEventKeyUp = 0x0002 };

using KeyboardHookProc = std::intptr_t(KX_STDCALL*)(int code, std::uintptr_t wParam,
                                                    std::intptr_t lParam);
using KeyboardHook = void*;

// A keyboard hook of module `instance` on every thread; null on failure
// with lastError() set.
KeyboardHook installKeyboardHook(KeyboardHookProc proc, void* instance);
bool removeKeyboardHook(KeyboardHook hook);
std::intptr_t callNextKeyboardHook(KeyboardHook hook, int code, std::uintptr_t wParam,
                                   std::intptr_t lParam);

// The calling thread's 256 key entries (0x80 down, 0x01 toggled on).
bool getKeyboardState(std::uint8_t state[256]);
bool setKeyboardState(const std::uint8_t state[256]);
// A key event put into the input stream (keybd_event).
void synthesizeKey(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags);
// MapVirtualKeyA: with mapType 0 the scan code of a virtual key (0 for none).
std::uint32_t mapVirtualKey(std::uint32_t code, std::uint32_t mapType);
// VkKeyScanA: the virtual key in the low byte and the shift state (1 Shift,
// 2 Control, 4 Alt) in the high byte; -1 when no key types `ch`.
std::int16_t vkKeyScan(char ch);

}  // namespace kx::platform
