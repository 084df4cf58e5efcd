// A test's low-level hook when it supplies one, else the machine's; and the
// system's event record read field by field.
#include "kx/platform/low_level_keyboard.h"

#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "low_level_keyboard_native.h"

namespace kx::platform {
namespace {

const KxLowLevelKeyboard* supplied() {
  if (auto provider = overrideOf(&KxPlatformOverrides::lowLevelKeyboard)) return provider();
  return nullptr;
}

// The record's fields, each 32 bits in the machine's (little-endian) order:
// virtual key, scan code, flags, time, then the extra information.
constexpr std::size_t kVirtualKeyAt = 0;
constexpr std::size_t kScanCodeAt = 4;
constexpr std::size_t kFlagsAt = 8;

std::uint32_t field(const unsigned char* record, std::size_t at) {
  return static_cast<std::uint32_t>(record[at]) | static_cast<std::uint32_t>(record[at + 1]) << 8 |
         static_cast<std::uint32_t>(record[at + 2]) << 16 |
         static_cast<std::uint32_t>(record[at + 3]) << 24;
}

KeyMessage messageOf(std::uintptr_t wParam) {
  switch (wParam) {
    case kWmKeyDown:
      return KeyMessage::kKeyDown;
    case kWmKeyUp:
      return KeyMessage::kKeyUp;
    case kWmSysKeyDown:
      return KeyMessage::kSysKeyDown;
    case kWmSysKeyUp:
      return KeyMessage::kSysKeyUp;
    default:
      return KeyMessage::kOther;
  }
}

}  // namespace

LowLevelKeyboardHook installLowLevelKeyboardHook(LowLevelKeyboardHookProc proc, void* instance) {
  std::uint32_t error = 0;
  const KxLowLevelKeyboard* keyboard = supplied();
  LowLevelKeyboardHook hook =
      keyboard != nullptr ? keyboard->installHook(proc, instance, &error)
                          : detail::nativeInstallLowLevelKeyboardHook(proc, instance, &error);
  if (hook == nullptr) setLastError(error);
  return hook;
}

bool removeLowLevelKeyboardHook(LowLevelKeyboardHook hook) {
  const KxLowLevelKeyboard* keyboard = supplied();
  return keyboard != nullptr ? keyboard->removeHook(hook)
                             : detail::nativeRemoveLowLevelKeyboardHook(hook);
}

std::intptr_t callNextLowLevelKeyboardHook(LowLevelKeyboardHook hook, int code,
                                           std::uintptr_t wParam, std::intptr_t lParam) {
  const KxLowLevelKeyboard* keyboard = supplied();
  return keyboard != nullptr
             ? keyboard->callNextHook(hook, code, wParam, lParam)
             : detail::nativeCallNextLowLevelKeyboardHook(hook, code, wParam, lParam);
}

LowLevelKeyEvent lowLevelKeyEvent(std::uintptr_t wParam, std::intptr_t lParam) {
  LowLevelKeyEvent event;
  event.message = messageOf(wParam);
  const auto* record = reinterpret_cast<const unsigned char*>(lParam);
  if (record == nullptr) return event;
  event.virtualKey = field(record, kVirtualKeyAt);
  event.scanCode = field(record, kScanCodeAt);
  const std::uint32_t flags = field(record, kFlagsAt);
  event.extended = (flags & kLowLevelExtended) != 0;
  event.injected = (flags & kLowLevelInjected) != 0;
  event.altDown = (flags & kLowLevelAltDown) != 0;
  event.keyUp = (flags & kLowLevelUp) != 0;
  return event;
}

}  // namespace kx::platform
