// Linux has no system-wide keyboard hook a process can set (an X server or
// evdev belongs to the desktop, not to the front-end): installing fails as
// SetWindowsHookEx fails, and keys are neither seen nor synthesised. Each
// thread keeps a key state of its own so callers read back what they set.
#include <array>

#include "../common/keyboard_native.h"
#include "kx/platform/errors.h"

namespace kx::platform::detail {
namespace {

thread_local std::array<std::uint8_t, 256> threadState{};

}  // namespace

KeyboardHook nativeInstallKeyboardHook(KeyboardHookProc, void*, std::uint32_t* error) {
  *error = kErrNotSupported;
  return nullptr;
}

bool nativeRemoveKeyboardHook(KeyboardHook) { return false; }

std::intptr_t nativeCallNextKeyboardHook(KeyboardHook, int, std::uintptr_t, std::intptr_t) {
  return 0;
}

bool nativeGetKeyboardState(std::uint8_t state[256]) {
  for (std::size_t i = 0; i < threadState.size(); ++i) state[i] = threadState[i];
  return true;
}

bool nativeSetKeyboardState(const std::uint8_t state[256]) {
  for (std::size_t i = 0; i < threadState.size(); ++i) threadState[i] = state[i];
  return true;
}

void nativeSynthesizeKey(std::uint8_t, std::uint8_t, std::uint32_t) {}

std::uint32_t nativeMapVirtualKey(std::uint32_t, std::uint32_t) { return 0; }

std::int16_t nativeVkKeyScan(char) { return -1; }

}  // namespace kx::platform::detail
