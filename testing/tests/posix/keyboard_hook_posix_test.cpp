// Linux has no system-wide keyboard hook: installing one fails as
// SetWindowsHookEx fails, with an error number to log.
#include <gtest/gtest.h>

#include "kx/platform/errors.h"
#include "kx/platform/keyboard.h"
#include "kx/platform/low_level_keyboard.h"

namespace {

std::intptr_t KX_STDCALL passOn(int, std::uintptr_t, std::intptr_t) { return 0; }

TEST(PosixKeyboardHook, InstallFailsWithNotSupported) {
  EXPECT_EQ(kx::platform::installKeyboardHook(passOn, nullptr), nullptr);
  EXPECT_EQ(kx::platform::lastError(), static_cast<std::uint32_t>(kx::platform::kErrNotSupported));
  EXPECT_EQ(kx::platform::vkKeyScan('a'), -1);
}

TEST(PosixKeyboardHook, TheLowLevelHookFailsWithNotSupported) {
  kx::platform::setLastError(0);
  EXPECT_EQ(kx::platform::installLowLevelKeyboardHook(passOn, nullptr), nullptr);
  EXPECT_EQ(kx::platform::lastError(), static_cast<std::uint32_t>(kx::platform::kErrNotSupported));
  EXPECT_FALSE(kx::platform::removeLowLevelKeyboardHook(nullptr));
}

}  // namespace
