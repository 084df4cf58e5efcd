#include "kx/fiscal/libload.h"

#include <gtest/gtest.h>

namespace {

using kx::fiscal::FileTimeCompare;

RFFILETIME at(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour = 0,
              std::uint16_t minute = 0, std::uint16_t second = 0, std::uint16_t ms = 0) {
  RFFILETIME t{};
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.milliseconds = ms;
  return t;
}

TEST(FileTimeCompare, TheFirstFieldThatDiffersDecidesInCalendarOrder) {
  struct Case {
    RFFILETIME a, b;
    int sign;
  };
  const Case cases[] = {
      {at(2026, 5, 1), at(2026, 5, 1), 0},
      {at(2027, 1, 1), at(2026, 12, 31, 23, 59, 59, 999), 1},  // a later year wins
      {at(2026, 1, 31), at(2026, 2, 1), -1},
      {at(2026, 2, 1, 10), at(2026, 2, 1, 9, 59), 1},
      {at(2026, 2, 1, 10, 0, 0, 1), at(2026, 2, 1, 10, 0, 0, 0), 1},
      {at(2026, 2, 1, 10, 0, 1), at(2026, 2, 1, 10, 0, 0, 999), 1},
  };
  for (const Case& c : cases) {
    const int r = FileTimeCompare(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    const int back = FileTimeCompare(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

TEST(FileTimeCompare, GivesTheDifferenceOfTheDecidingField) {
  EXPECT_EQ(FileTimeCompare(at(2026, 9, 1), at(2026, 3, 30)), 6);
  EXPECT_EQ(FileTimeCompare(at(2020, 1, 1), at(2026, 1, 1)), -6);
  // Unsigned 16-bit fields: the whole range compares in order.
  EXPECT_EQ(FileTimeCompare(at(65535, 1, 1), at(0, 1, 1)), 65535);
}

TEST(LibLoad, AMissingLibraryGivesNull) {
  EXPECT_EQ(kx::fiscal::LibLoad("nao_existe_kx.dll"), nullptr);
  EXPECT_EQ(kx::fiscal::LibLoad("Z:\\nao\\existe.dll"), nullptr);
  EXPECT_EQ(kx::fiscal::LibLoad(nullptr), nullptr);
  EXPECT_EQ(kx::fiscal::LibLoad(""), nullptr);
  EXPECT_EQ(kx::fiscal::LibFree(nullptr), 0);
  EXPECT_EQ(kx::fiscal::LibGetProc(nullptr, "x"), nullptr);
}

// The platform's answer, not a constant: a handle that names no loaded
// library is refused.
TEST(LibFree, AnswersWhatThePlatformAnswers) {
  int notALibrary[64] = {};
  EXPECT_EQ(kx::fiscal::LibFree(static_cast<kx::fiscal::LIBHANDLE>(notALibrary)), 0);
}

}  // namespace
