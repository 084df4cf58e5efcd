#include "calendar.h"

#include "../common/calendar_check.h"

namespace kx::platform::posix {

CalendarTime calendarFromTm(const std::tm& t, long nanoseconds) {
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(t.tm_year + 1900);
  c.month = static_cast<std::uint16_t>(t.tm_mon + 1);
  c.day = static_cast<std::uint16_t>(t.tm_mday);
  c.hour = static_cast<std::uint16_t>(t.tm_hour);
  c.minute = static_cast<std::uint16_t>(t.tm_min);
  c.second = static_cast<std::uint16_t>(t.tm_sec > 59 ? 59 : t.tm_sec);
  c.milliseconds = static_cast<std::uint16_t>(nanoseconds / 1000000);
  c.dayOfWeek = static_cast<std::uint16_t>(t.tm_wday);
  return c;
}

CalendarTime calendarFromTimespec(const timespec& ts) {
  std::tm t{};
  gmtime_r(&ts.tv_sec, &t);
  return calendarFromTm(t, ts.tv_nsec);
}

bool timespecFromCalendar(const CalendarTime& c, timespec* ts) {
  if (!isValidCalendar(c)) return false;
  std::tm t{};
  t.tm_year = c.year - 1900;
  t.tm_mon = c.month - 1;
  t.tm_mday = c.day;
  t.tm_hour = c.hour;
  t.tm_min = c.minute;
  t.tm_sec = c.second;
  ts->tv_sec = timegm(&t);
  ts->tv_nsec = static_cast<long>(c.milliseconds) * 1000000L;
  return true;
}

}  // namespace kx::platform::posix
