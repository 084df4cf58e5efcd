// CalendarTime (UTC, milliseconds) to and from the kernel's timespec.
#pragma once
#include <ctime>

#include "kx/platform/file.h"

namespace kx::platform::posix {

CalendarTime calendarFromTimespec(const timespec& ts);
// False when a field is out of range (month 13, 31 April, ...).
bool timespecFromCalendar(const CalendarTime& c, timespec* ts);

}  // namespace kx::platform::posix
