// The desktop's low-level keyboard hook, with Win32 semantics:
// SetWindowsHookEx(WH_KEYBOARD_LL) for every thread, CallNextHookEx,
// UnhookWindowsHookEx. The procedure runs on the thread that installed the
// hook, for every key event of the desktop, before any application sees it:
// wParam is the key message and lParam the address of the system's event
// record, which lowLevelKeyEvent reads.
//
// The POSIX backend has no such hook: installing one fails as
// SetWindowsHookEx fails (kErrNotSupported). Tests replace the hook through
// the seam in overrides.h (lowLevelKeyboard) and feed it events.
#pragma once
#include <cstdint>

#include "kx/platform/abi.h"

namespace kx::platform {

// The key messages a low-level hook is called with, with Windows' values.
enum : std::uint32_t {
  kWmKeyDown = 0x0100,
  kWmKeyUp = 0x0101,
  kWmSysKeyDown = 0x0104,
  kWmSysKeyUp = 0x0105,
};
// The event record's flag bits, with Windows' values.
enum : std::uint32_t {
  kLowLevelExtended = 0x01,
  kLowLevelLowerIntegrityInjected = 0x02,
  kLowLevelInjected = 0x10,
  kLowLevelAltDown = 0x20,
  kLowLevelUp = 0x80,
};

// The message kind: a system key is one typed with Alt held (or F10).
enum class KeyMessage : std::uint8_t { kOther = 0, kKeyDown, kKeyUp, kSysKeyDown, kSysKeyUp };

struct LowLevelKeyEvent {
  KeyMessage message = KeyMessage::kOther;
  std::uint32_t virtualKey = 0;
  std::uint32_t scanCode = 0;
  bool extended = false;
  bool injected = false;  // put into the input stream by a program, not typed
  bool altDown = false;
  bool keyUp = false;
};

using LowLevelKeyboardHookProc = std::intptr_t(KX_STDCALL*)(int code, std::uintptr_t wParam,
                                                            std::intptr_t lParam);
using LowLevelKeyboardHook = void*;

// A low-level keyboard hook of module `instance`; null on failure with
// lastError() set.
LowLevelKeyboardHook installLowLevelKeyboardHook(LowLevelKeyboardHookProc proc, void* instance);
bool removeLowLevelKeyboardHook(LowLevelKeyboardHook hook);
std::intptr_t callNextLowLevelKeyboardHook(LowLevelKeyboardHook hook, int code,
                                           std::uintptr_t wParam, std::intptr_t lParam);

// The event a low-level hook procedure was called with (its wParam and
// lParam as received). A null record gives the message kind and zeros.
LowLevelKeyEvent lowLevelKeyEvent(std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace kx::platform
