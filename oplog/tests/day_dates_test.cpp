// Dates of the day files: the walk, counting days back for a purge, names.
#include <gtest/gtest.h>

#include "day_dates.h"

namespace kx::oplog {
namespace {

std::string show(const std::optional<REGDATA>& d) {
  if (!d) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", d->year, d->month, d->day);
  return text;
}

TEST(DayDates, DaysBeforeCountsFebruaryWith28Days) {
  struct Case {
    REGDATA from;
    std::uint32_t days;
    const char* expected;
  };
  const Case cases[] = {
      {{2026, 3, 2}, 3, "2026-02-27"},
      {{2024, 3, 2}, 3, "2024-02-27"},  // a leap year too
      {{2026, 1, 1}, 1, "2025-12-31"},
      {{2026, 12, 17}, 0, "2026-12-17"},
      {{2026, 12, 17}, 365, "2025-12-17"},
      {{2026, 12, 17}, 365 * 46 + 350, "1980-01-01"},
      // Before 1980 no day file can lie: nothing to delete, not a wrapped year.
      {{2026, 12, 17}, 365 * 46 + 351, "none"},
      {{2026, 12, 17}, 0xFFFFFFFFu, "none"},
      {{2026, 12, 17}, 0x80000000u, "none"},
      {{0, 0, 0}, 3, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(daysBefore(c.from, c.days)), c.expected) << c.days;
}

TEST(DayDates, NamesBeginWithTheirDate) {
  EXPECT_EQ(show(dateOfDayFileName("26121700.log")), "2026-12-17");
  EXPECT_EQ(show(dateOfDayFileName("79010100.log")), "2079-01-01");
  EXPECT_EQ(show(dateOfDayFileName("80010100.log")), "1980-01-01");
  EXPECT_EQ(show(dateOfDayFileName("991231")), "1999-12-31");
  for (const char* bad : {"26131700.log", "26120000.log", "26123200.log", "2612.log", "ab121700",
                          "26-21700.log", ""}) {
    EXPECT_EQ(show(dateOfDayFileName(bad)), "none") << bad;
  }
}

}  // namespace
}  // namespace kx::oplog
