// A test's simulated input system when it supplies one, else the machine's.
#include "kx/platform/keyboard.h"

#include "keyboard_native.h"
#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"

namespace kx::platform {
namespace {

const KxKeyboardSystem* supplied() {
  if (auto provider = overrideOf(&KxPlatformOverrides::keyboardSystem)) return provider();
  return nullptr;
}

}  // namespace

KeyboardHook installKeyboardHook(KeyboardHookProc proc, void* instance) {
  std::uint32_t error = 0;
  const KxKeyboardSystem* keyboard = supplied();
  KeyboardHook hook = keyboard != nullptr
                          ? keyboard->installHook(proc, instance, &error)
                          : detail::nativeInstallKeyboardHook(proc, instance, &error);
  if (hook == nullptr) setLastError(error);
  return hook;
}

bool removeKeyboardHook(KeyboardHook hook) {
  const KxKeyboardSystem* keyboard = supplied();
  return keyboard != nullptr ? keyboard->removeHook(hook) : detail::nativeRemoveKeyboardHook(hook);
}

std::intptr_t callNextKeyboardHook(KeyboardHook hook, int code, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
  const KxKeyboardSystem* keyboard = supplied();
  return keyboard != nullptr ? keyboard->callNextHook(hook, code, wParam, lParam)
                             : detail::nativeCallNextKeyboardHook(hook, code, wParam, lParam);
}

bool getKeyboardState(std::uint8_t state[256]) {
  const KxKeyboardSystem* keyboard = supplied();
  return keyboard != nullptr ? keyboard->getState(state) : detail::nativeGetKeyboardState(state);
}

bool setKeyboardState(const std::uint8_t state[256]) {
  const KxKeyboardSystem* keyboard = supplied();
  return keyboard != nullptr ? keyboard->setState(state) : detail::nativeSetKeyboardState(state);
}

void synthesizeKey(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags) {
  if (const KxKeyboardSystem* keyboard = supplied()) {
    keyboard->synthesize(virtualKey, scanCode, flags);
  } else {
    detail::nativeSynthesizeKey(virtualKey, scanCode, flags);
  }
}

std::uint32_t mapVirtualKey(std::uint32_t code, std::uint32_t mapType) {
  const KxKeyboardSystem* keyboard = supplied();
  return keyboard != nullptr ? keyboard->mapVirtualKey(code, mapType)
                             : detail::nativeMapVirtualKey(code, mapType);
}

std::int16_t vkKeyScan(char ch) {
  const KxKeyboardSystem* keyboard = supplied();
  return keyboard != nullptr ? keyboard->vkKeyScan(ch) : detail::nativeVkKeyScan(ch);
}

}  // namespace kx::platform
