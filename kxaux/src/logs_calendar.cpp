#include "logs_calendar.h"

#include "kx/platform/calendar_days.h"
#include "kx/platform/clock.h"

namespace kx::kxaux::logs {
namespace {

std::int64_t secondsOf(const kx::platform::CalendarTime& t) {
  return kx::platform::daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 +
         t.minute * 60 + t.second;
}

// Local time minus UTC, in whole minutes (the two clocks are read a moment
// apart, so the seconds are rounded away).
std::int64_t zoneOffsetSeconds() {
  const std::int64_t local = secondsOf(kx::platform::localTime());
  const std::int64_t utc = secondsOf(kx::platform::systemTime());
  const std::int64_t diff = local - utc;
  const std::int64_t minutes = (diff >= 0 ? diff + 30 : diff - 30) / 60;
  return minutes * 60;
}

}  // namespace

DayNumber dayOf(const REGDATA& date) {
  return static_cast<DayNumber>(date.year * 10000u + date.month * 100u + date.day);
}

DayNumber localDayOfUtc(const kx::platform::CalendarTime& utc) {
  const std::int64_t local = secondsOf(utc) + zoneOffsetSeconds();
  const std::int64_t days = (local >= 0 ? local : local - 86399) / 86400;
  const kx::platform::CivilDate date = kx::platform::civilFromDays(days);
  return static_cast<DayNumber>(date.year * 10000 + date.month * 100 + date.day);
}

}  // namespace kx::kxaux::logs
