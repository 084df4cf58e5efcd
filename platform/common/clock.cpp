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
  const KxPlatformOverrides* o = overrides();
  if (o != nullptr && o->tickCount != nullptr) return o->tickCount();
  return realTickCount();
}

void sleepMs(std::uint32_t milliseconds) {
  const KxPlatformOverrides* o = overrides();
  if (o != nullptr && o->sleepMs != nullptr) {
    o->sleepMs(milliseconds);
    return;
  }
  realSleepMs(milliseconds);
}

CalendarTime localTime() {
  const KxPlatformOverrides* o = overrides();
  return hookedOrReal(o != nullptr ? o->localTime : nullptr, realLocalTime);
}

CalendarTime systemTime() {
  const KxPlatformOverrides* o = overrides();
  return hookedOrReal(o != nullptr ? o->systemTime : nullptr, realSystemTime);
}

}  // namespace kx::platform
