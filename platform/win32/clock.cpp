#include "kx/platform/clock.h"

#include "kx/platform/win32/win.h"

namespace kx::platform {

std::uint32_t realTickCount() { return GetTickCount(); }

void realSleepMs(std::uint32_t milliseconds) { Sleep(milliseconds); }

CalendarTime realLocalTime() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return win32::fromSystemTime(st);
}

CalendarTime realSystemTime() {
  SYSTEMTIME st{};
  GetSystemTime(&st);
  return win32::fromSystemTime(st);
}

}  // namespace kx::platform
