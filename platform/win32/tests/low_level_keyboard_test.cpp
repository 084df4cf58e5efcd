// The system's own low-level event record, read back as the platform reads
// the address a hook procedure is given.
#include <gtest/gtest.h>

#include "kx/platform/low_level_keyboard.h"
#include "kx/platform/win32/win.h"

namespace {

using namespace kx::platform;

TEST(Win32LowLevelKeyboard, TheSystemsRecordReadsBackFieldByField) {
  const struct {
    WPARAM message;
    DWORD vkCode, scanCode, flags;
    KeyMessage kind;
    bool extended, injected, altDown, keyUp;
  } cases[] = {
      {WM_KEYDOWN, 'A', 0x1E, 0, KeyMessage::kKeyDown, false, false, false, false},
      {WM_KEYUP, VK_PRIOR, 0x49, LLKHF_EXTENDED | LLKHF_UP, KeyMessage::kKeyUp, true, false, false,
       true},
      {WM_SYSKEYDOWN, 'K', 0x25, LLKHF_ALTDOWN, KeyMessage::kSysKeyDown, false, false, true, false},
      {WM_SYSKEYUP, VK_MENU, 0x38, LLKHF_ALTDOWN | LLKHF_UP, KeyMessage::kSysKeyUp, false, false,
       true, true},
      {WM_KEYDOWN, 0xFE, 0x1FF, LLKHF_INJECTED | LLKHF_LOWER_IL_INJECTED, KeyMessage::kKeyDown,
       false, true, false, false},
      {WM_CHAR, 'A', 0x1E, 0, KeyMessage::kOther, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vkCode);
    KBDLLHOOKSTRUCT record{};
    record.vkCode = c.vkCode;
    record.scanCode = c.scanCode;
    record.flags = c.flags;
    record.time = 0xFFFFFFFF;
    record.dwExtraInfo = static_cast<ULONG_PTR>(-1);
    const LowLevelKeyEvent e = lowLevelKeyEvent(c.message, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(e.message, c.kind);
    EXPECT_EQ(e.virtualKey, c.vkCode);
    EXPECT_EQ(e.scanCode, c.scanCode);
    EXPECT_EQ(e.extended, c.extended);
    EXPECT_EQ(e.injected, c.injected);
    EXPECT_EQ(e.altDown, c.altDown);
    EXPECT_EQ(e.keyUp, c.keyUp);
  }
}

}  // namespace
