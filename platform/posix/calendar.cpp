#include "calendar.h"

namespace kx::platform::posix {
namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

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
  // The range a Windows FILETIME can hold as a SYSTEMTIME.
  if (c.year < 1601 || c.year > 30827 || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.day > daysInMonth(c.year, c.month) || c.hour > 23 || c.minute > 59 || c.second > 59 ||
      c.milliseconds > 999) {
    return false;
  }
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
