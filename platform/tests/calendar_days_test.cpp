// Civil dates as days since 1970-01-01 and back.
#include <gtest/gtest.h>

#include "kx/platform/calendar_days.h"

namespace kx::platform {
namespace {

struct DayCase {
  std::int64_t year;
  unsigned month, day;
  std::int64_t days;
};

// Century years, leap days and both sides of the epoch.
constexpr DayCase kDays[] = {
    {1970, 1, 1, 0},       {1969, 12, 31, -1},   {1601, 1, 1, -134774},   {1900, 2, 28, -25509},
    {1900, 3, 1, -25508},  {2000, 2, 29, 11016}, {2000, 3, 1, 11017},     {2024, 2, 29, 19782},
    {2026, 12, 17, 20804}, {2100, 3, 1, 47541},  {9999, 12, 31, 2932896},
};

// Checked while compiling, which also requires both functions to stay constexpr.
static_assert(daysFromCivil(2026, 12, 17) == 20804);
// Days before the epoch must round down: -1 is the last day of 1969, not a day of 1970.
static_assert(civilFromDays(-1).year == 1969);

TEST(CalendarDays, KnownDatesBothWays) {
  for (const DayCase& c : kDays) {
    EXPECT_EQ(daysFromCivil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month;
    const CivilDate back = civilFromDays(c.days);
    EXPECT_EQ(back.year, c.year) << c.days;
    EXPECT_EQ(back.month, c.month) << c.days;
    EXPECT_EQ(back.day, c.day) << c.days;
  }
}

// Keeps its own calendar in `expected` and steps it a day at a time beside the functions. Four
// hundred years are one full Gregorian cycle, 146097 days. ASSERT stops at the first wrong day
// instead of reporting all that follow.
TEST(CalendarDays, EveryDayOfFourCenturiesFollowsTheDayBefore) {
  CivilDate expected{1600, 1, 1};
  const unsigned monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (std::int64_t days = daysFromCivil(1600, 1, 1); days < daysFromCivil(2000, 1, 1); ++days) {
    const CivilDate date = civilFromDays(days);
    ASSERT_EQ(date.year, expected.year) << days;
    ASSERT_EQ(date.month, expected.month) << days;
    ASSERT_EQ(date.day, expected.day) << days;
    ASSERT_EQ(daysFromCivil(date.year, date.month, date.day), days);
    const std::int64_t y = expected.year;
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    // The leap test adds 1 to February only: 29 days in 1600, but 28 in 1700, 1800 and 1900.
    const unsigned length = monthDays[expected.month - 1] + (expected.month == 2 && leap);
    // The day is raised before the test: January 31 becomes 32, exceeds 31 and turns into February
    // 1.
    if (++expected.day > length) {
      expected.day = 1;
      if (++expected.month > 12) {
        expected.month = 1;
        ++expected.year;
      }
    }
  }
}

// February 2026 has 28 days, so the 30th lies two days past its end, on March 2. In 2024, with 29
// days, it is March 1.
TEST(CalendarDays, AnImpossibleDateCountsOnIntoTheNextMonth) {
  const CivilDate march = civilFromDays(daysFromCivil(2026, 2, 30));
  EXPECT_EQ(march.month, 3u);
  EXPECT_EQ(march.day, 2u);
  EXPECT_EQ(civilFromDays(daysFromCivil(2024, 2, 30)).day, 1u);
}

}  // namespace
}  // namespace kx::platform
