// The machine's own keyboard, behind keyboard.h.
#pragma once
#include "kx/platform/keyboard.h"

namespace kx::platform::detail {

KeyboardHook nativeInstallKeyboardHook(KeyboardHookProc proc, void* instance, std::uint32_t* error);
bool nativeRemoveKeyboardHook(KeyboardHook hook);
std::intptr_t nativeCallNextKeyboardHook(KeyboardHook hook, int code, std::uintptr_t wParam,
                                         std::intptr_t lParam);
bool nativeGetKeyboardState(std::uint8_t state[256]);
bool nativeSetKeyboardState(const std::uint8_t state[256]);
void nativeSynthesizeKey(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags);
std::uint32_t nativeMapVirtualKey(std::uint32_t code, std::uint32_t mapType);
std::int16_t nativeVkKeyScan(char ch);

}  // namespace kx::platform::detail
