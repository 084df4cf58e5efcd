// Time as the system sees it: the millisecond tick counter, pauses, the wall
// clock. Tests replace all of these with a virtual clock (see overrides.h).
#pragma once
#include <cstdint>

#include "kx/platform/file.h"

namespace kx::platform {

// GetTickCount: milliseconds, wrapping at 2^32. Compare ticks only through
// tickElapsed/tickReached.
std::uint32_t tickCount();
// Sleep.
void sleepMs(std::uint32_t milliseconds);
// GetLocalTime / GetSystemTime.
CalendarTime localTime();
CalendarTime systemTime();

// The machine's own clock, bypassing any test override.
std::uint32_t realTickCount();
void realSleepMs(std::uint32_t milliseconds);
CalendarTime realLocalTime();
CalendarTime realSystemTime();

inline std::int32_t tickDiff(std::uint32_t later, std::uint32_t earlier) {
  return static_cast<std::int32_t>(later - earlier);
}
// True once `now` is at or after `deadline`, across the 2^32 wrap.
inline bool tickReached(std::uint32_t now, std::uint32_t deadline) {
  return tickDiff(now, deadline) >= 0;
}

}  // namespace kx::platform
