// Dates as the log object counts them: day files are named by a two-digit
// year and purged by a count of days with February at 28 days.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/kxaux/dates.h"

namespace kx::oplog {

// Today's local date.
REGDATA today();

inline bool isNoDate(const REGDATA& d) { return d.year == 0 && d.month == 0 && d.day == 0; }
inline bool sameDate(const REGDATA& a, const REGDATA& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}
// Negative, 0 or positive as a is earlier, equal or later.
int compareDates(const REGDATA& a, const REGDATA& b);

// `d` moved back `days` days in a year of 365 days (February has 28).
// Nothing when the result would fall before 1980, where no day file can lie.
std::optional<REGDATA> daysBefore(const REGDATA& d, std::uint32_t days);

// The date a day file's name begins with (YYMMDD; YY below 80 is 20YY, else
// 19YY). Nothing when the first six characters are not digits or the month
// or day is out of range.
std::optional<REGDATA> dateOfDayFileName(std::string_view name);

}  // namespace kx::oplog
