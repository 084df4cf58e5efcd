// The desktop's low-level keyboard hook.
#include "../common/low_level_keyboard_native.h"
#include "kx/platform/win32/win.h"

namespace kx::platform::detail {

LowLevelKeyboardHook nativeInstallLowLevelKeyboardHook(LowLevelKeyboardHookProc proc,
                                                       void* instance, std::uint32_t* error) {
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, reinterpret_cast<HOOKPROC>(proc),
                                 static_cast<HINSTANCE>(instance), 0);
  if (hook == nullptr) *error = GetLastError();
  return hook;
}

bool nativeRemoveLowLevelKeyboardHook(LowLevelKeyboardHook hook) {
  return UnhookWindowsHookEx(static_cast<HHOOK>(hook)) != FALSE;
}

std::intptr_t nativeCallNextLowLevelKeyboardHook(LowLevelKeyboardHook hook, int code,
                                                 std::uintptr_t wParam, std::intptr_t lParam) {
  return CallNextHookEx(static_cast<HHOOK>(hook), code, wParam, lParam);
}

}  // namespace kx::platform::detail
