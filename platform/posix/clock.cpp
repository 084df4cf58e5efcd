#include "kx/platform/clock.h"

#include <ctime>

#include "calendar.h"

namespace kx::platform {
namespace {

CalendarTime wallClock(bool local) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  if (local) {
    localtime_r(&ts.tv_sec, &t);
  } else {
    gmtime_r(&ts.tv_sec, &t);
  }
  return posix::calendarFromTm(t, ts.tv_nsec);
}

}  // namespace

std::uint32_t realTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

void realSleepMs(std::uint32_t milliseconds) {
  timespec ts{static_cast<time_t>(milliseconds / 1000),
              static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

CalendarTime realLocalTime() { return wallClock(true); }

CalendarTime realSystemTime() { return wallClock(false); }

}  // namespace kx::platform
