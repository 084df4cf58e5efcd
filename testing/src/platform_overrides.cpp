// The test program's side of the platform seam: exported so every copy of the
// platform layer in this process (modules included) finds it.
#include "kx/platform/overrides.h"
#include "kx/testing/virtual_clock.h"
#include "kx/platform/abi.h"
#include "kx/platform/clock.h"

namespace {

using kx::testing::VirtualClock;

std::uint32_t tickCount() {
  VirtualClock* c = VirtualClock::current();
  return c != nullptr ? c->read() : kx::platform::realTickCount();
}

void sleepMs(std::uint32_t ms) {
  VirtualClock* c = VirtualClock::current();
  if (c != nullptr) {
    c->sleep(ms);
  } else {
    kx::platform::realSleepMs(ms);
  }
}

void localTime(kx::platform::CalendarTime* out) {
  VirtualClock* c = VirtualClock::current();
  *out = c != nullptr ? c->wall() : kx::platform::realLocalTime();
}

void systemTime(kx::platform::CalendarTime* out) {
  VirtualClock* c = VirtualClock::current();
  *out = c != nullptr ? c->wall() : kx::platform::realSystemTime();
}

const KxPlatformOverrides table = {sizeof(KxPlatformOverrides), tickCount, sleepMs, localTime,
                                   systemTime};

}  // namespace

extern "C" KX_EXPORT const KxPlatformOverrides* kx_platform_overrides() { return &table; }
