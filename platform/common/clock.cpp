// The clock calls every caller makes: a test's override when one is set,
// else the backend's own clock (the real* functions).
#include "kx/platform/clock.h"

#include "kx/platform/overrides.h"

namespace kx::platform {
namespace {

CalendarTime hookedOrReal(void (*hook)(CalendarTime*), CalendarTime (*real)()) {
  if (hook == nullptr) return real();
  CalendarTime c;
  hook(&c);
  return c;
}

}  // namespace

std::uint32_t tickCount() {
  if (auto hook = overrideOf(&KxPlatformOverrides::tickCount)) return hook();
  return realTickCount();
}

void sleepMs(std::uint32_t milliseconds) {
  if (auto hook = overrideOf(&KxPlatformOverrides::sleepMs)) return hook(milliseconds);
  realSleepMs(milliseconds);
}

CalendarTime localTime() {
  return hookedOrReal(overrideOf(&KxPlatformOverrides::localTime), realLocalTime);
}

CalendarTime systemTime() {
  return hookedOrReal(overrideOf(&KxPlatformOverrides::systemTime), realSystemTime);
}

}  // namespace kx::platform
