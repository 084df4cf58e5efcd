#include "kx/platform/clock.h"

#include "kx/platform/overrides.h"
#include "win.h"

namespace kx::platform {

std::uint32_t tickCount() {
  const KxPlatformOverrides* o = overrides();
  if (o != nullptr && o->tickCount != nullptr) return o->tickCount();
  return realTickCount();
}

std::uint32_t realTickCount() { return GetTickCount(); }

void sleepMs(std::uint32_t milliseconds) {
  const KxPlatformOverrides* o = overrides();
  if (o != nullptr && o->sleepMs != nullptr) {
    o->sleepMs(milliseconds);
    return;
  }
  realSleepMs(milliseconds);
}

void realSleepMs(std::uint32_t milliseconds) { Sleep(milliseconds); }

CalendarTime localTime() {
  const KxPlatformOverrides* o = overrides();
  if (o != nullptr && o->localTime != nullptr) {
    CalendarTime c;
    o->localTime(&c);
    return c;
  }
  return realLocalTime();
}

CalendarTime realLocalTime() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return win32::fromSystemTime(st);
}

CalendarTime systemTime() {
  const KxPlatformOverrides* o = overrides();
  if (o != nullptr && o->systemTime != nullptr) {
    CalendarTime c;
    o->systemTime(&c);
    return c;
  }
  return realSystemTime();
}

CalendarTime realSystemTime() {
  SYSTEMTIME st{};
  GetSystemTime(&st);
  return win32::fromSystemTime(st);
}

}  // namespace kx::platform
