#include "logs_calendar.h"

#include "kx/platform/clock.h"

namespace kx::kxaux::logs {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

DayNumber civilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  return static_cast<DayNumber>(y * 10000 + m * 100 + d);
}

std::int64_t secondsOf(const kx::platform::CalendarTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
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
  return civilFromDays(days);
}

}  // namespace kx::kxaux::logs
