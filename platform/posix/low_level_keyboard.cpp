// Linux gives a process no view of the desktop's key events (they belong to
// the X server or the compositor): installing fails as SetWindowsHookEx
// fails, and no event ever comes.
#include "../common/low_level_keyboard_native.h"
#include "kx/platform/errors.h"

namespace kx::platform::detail {

LowLevelKeyboardHook nativeInstallLowLevelKeyboardHook(LowLevelKeyboardHookProc, void*,
                                                       std::uint32_t* error) {
  *error = kErrNotSupported;
  return nullptr;
}

bool nativeRemoveLowLevelKeyboardHook(LowLevelKeyboardHook) { return false; }

std::intptr_t nativeCallNextLowLevelKeyboardHook(LowLevelKeyboardHook, int, std::uintptr_t,
                                                 std::intptr_t) {
  return 0;
}

}  // namespace kx::platform::detail
