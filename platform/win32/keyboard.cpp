// The system's keyboard hook, keyboard state and synthesised keys.
#include "../common/keyboard_native.h"
#include "kx/platform/win32/win.h"

namespace kx::platform::detail {

KeyboardHook nativeInstallKeyboardHook(KeyboardHookProc proc, void* instance,
                                       std::uint32_t* error) {
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD, reinterpret_cast<HOOKPROC>(proc),
                                 static_cast<HINSTANCE>(instance), 0);
  if (hook == nullptr) *error = GetLastError();
  return hook;
}

bool nativeRemoveKeyboardHook(KeyboardHook hook) {
  return UnhookWindowsHookEx(static_cast<HHOOK>(hook)) != FALSE;
}

std::intptr_t nativeCallNextKeyboardHook(KeyboardHook hook, int code, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
  return CallNextHookEx(static_cast<HHOOK>(hook), code, wParam, lParam);
}

bool nativeGetKeyboardState(std::uint8_t state[256]) { return GetKeyboardState(state) != FALSE; }

bool nativeSetKeyboardState(const std::uint8_t state[256]) {
  return SetKeyboardState(const_cast<BYTE*>(state)) != FALSE;
}

void nativeSynthesizeKey(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags) {
  keybd_event(virtualKey, scanCode, flags, 0);
}

std::uint32_t nativeMapVirtualKey(std::uint32_t code, std::uint32_t mapType) {
  return MapVirtualKeyA(code, mapType);
}

std::int16_t nativeVkKeyScan(char ch) { return VkKeyScanA(ch); }

}  // namespace kx::platform::detail
