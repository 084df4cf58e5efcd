// The machine's own low-level keyboard hook, behind low_level_keyboard.h.
#pragma once
#include "kx/platform/low_level_keyboard.h"

namespace kx::platform::detail {

LowLevelKeyboardHook nativeInstallLowLevelKeyboardHook(LowLevelKeyboardHookProc proc,
                                                       void* instance, std::uint32_t* error);
bool nativeRemoveLowLevelKeyboardHook(LowLevelKeyboardHook hook);
std::intptr_t nativeCallNextLowLevelKeyboardHook(LowLevelKeyboardHook hook, int code,
                                                 std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace kx::platform::detail
