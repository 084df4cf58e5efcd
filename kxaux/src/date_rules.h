// Rules shared by the date readers and writers.
#pragma once
#include <cstdint>

namespace kx::kxaux {

// A two-digit year as a full year: 00-79 are 2000-2079, 80-99 1980-1999.
inline unsigned pivotYear(unsigned twoDigits) {
  return twoDigits < 80 ? 2000 + twoDigits : 1900 + twoDigits;
}

// A stored or read year as a full year: below 80 gets 2000 added, 80 to 1899
// gets 1900 added (so a record holding a two-digit year prints as a full one).
inline unsigned fullYear(unsigned year) {
  if (year < 80) return year + 2000;
  if (year < 1900) return year + 1900;
  return year;
}

inline bool validDayAndMonth(long day, long month) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace kx::kxaux
