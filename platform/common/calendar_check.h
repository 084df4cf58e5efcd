// Which calendar times a file can carry: the dates a Windows FILETIME holds
// as a SYSTEMTIME, with real month lengths. Both backends refuse the rest.
#pragma once
#include <cstdint>

#include "kx/platform/file.h"

namespace kx::platform {

inline bool isLeapYear(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

inline bool isValidCalendar(const CalendarTime& c) {
  static constexpr std::uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (c.year < 1601 || c.year > 30827 || c.month < 1 || c.month > 12 || c.day < 1) return false;
  const unsigned days = kDays[c.month - 1] + (c.month == 2 && isLeapYear(c.year) ? 1 : 0);
  return c.day <= days && c.hour < 24 && c.minute < 60 && c.second < 60 && c.milliseconds < 1000;
}

}  // namespace kx::platform
