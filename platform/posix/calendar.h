// CalendarTime (UTC, milliseconds) to and from the kernel's timespec.
#pragma once
#include <ctime>

#include "kx/platform/file.h"

namespace kx::platform::posix {

// Fields of a broken-down time; a leap second reads as second 59.
CalendarTime calendarFromTm(const std::tm& t, long nanoseconds);
CalendarTime calendarFromTimespec(const timespec& ts);
// False when a field is out of range (month 13, 31 April, ...).
bool timespecFromCalendar(const CalendarTime& c, timespec* ts);

}  // namespace kx::platform::posix
