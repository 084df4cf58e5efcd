// Date and time records and their texts, through kxaux32's exports.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "kx/kxaux.h"
#include "kx/testing/virtual_clock.h"

namespace {

REGDATA date(unsigned year, unsigned month, unsigned day) {
  return REGDATA{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                 static_cast<std::uint8_t>(day)};
}
REGHORA hms(unsigned h, unsigned m, unsigned s) {
  return REGHORA{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m),
                 static_cast<std::uint8_t>(s)};
}

// A writer's output, checking it stayed within `size` bytes (text and NUL).
template <typename Writer>
std::string written(std::size_t size, Writer write) {
  std::array<char, 64> area;
  area.fill('#');
  char* result = write(area.data());
  EXPECT_EQ(result, area.data());
  for (std::size_t i = size; i < area.size(); ++i) {
    EXPECT_EQ(area[i], '#') << "written past " << size << " bytes";
  }
  return area.data();
}

TEST(DateRecords, CurrentDateAndTimeComeFromTheLocalClock) {
  kx::testing::VirtualClock clock(1000, {2026, 12, 17, 23, 59, 58, 0, 4});
  clock.setStepPerRead(0);
  REGTEMPO now{};
  EXPECT_EQ(KXAUX_TempoAtual(&now), &now);
  EXPECT_EQ(now.date.year, 2026);
  EXPECT_EQ(now.date.month, 12);
  EXPECT_EQ(now.date.day, 17);
  EXPECT_EQ(now.time.hour, 23);
  EXPECT_EQ(now.time.minute, 59);
  EXPECT_EQ(now.time.second, 58);

  clock.advance(3000);  // past midnight
  REGDATA d{};
  REGHORA t{};
  KXAUX_DataAtual(&d);
  KXAUX_HoraAtual(&t);
  EXPECT_EQ(written(7, [&](char* b) { return KXAUX_DataParaAscii(&d, b); }), "181226");
  EXPECT_EQ(written(7, [&](char* b) { return KXAUX_HoraParaAscii(&t, b); }), "000001");
  EXPECT_EQ(KXAUX_HoraAtual(nullptr), nullptr);
  EXPECT_EQ(KXAUX_DataAtual(nullptr), nullptr);
  EXPECT_EQ(KXAUX_TempoAtual(nullptr), nullptr);
}

TEST(DateWriters, DigitAndDisplayTexts) {
  const REGDATA d = date(2024, 3, 7);
  const REGHORA t = hms(9, 5, 1);
  const REGTEMPO m{d, t};
  EXPECT_EQ(written(7, [&](char* b) { return KXAUX_HoraParaAscii(&t, b); }), "090501");
  EXPECT_EQ(written(7, [&](char* b) { return KXAUX_DataParaAscii(&d, b); }), "070324");
  EXPECT_EQ(written(9, [&](char* b) { return KXAUX_DataParaAsciiEx(&d, b); }), "07032024");
  EXPECT_EQ(written(15, [&](char* b) { return KXAUX_TempoParaAscii(&m, b); }), "20240307090501");
  EXPECT_EQ(written(9, [&](char* b) { return KXAUX_FormataHora(&t, b); }), "09:05:01");
  EXPECT_EQ(written(9, [&](char* b) { return KXAUX_FormataData(&d, b); }), "07/03/24");
  EXPECT_EQ(written(18, [&](char* b) { return KXAUX_FormataTempo(&m, b); }), "07/03/24 09:05:01");
}

TEST(DateWriters, TwoDigitYearsPrintAsFullYears) {
  const struct {
    unsigned stored;
    const char* ddmmyyyy;
  } cases[] = {{5, "01022005"},    {79, "01022079"},   {80, "01021980"},   {99, "01021999"},
               {1899, "01023799"}, {1900, "01021900"}, {2024, "01022024"}, {0, "01022000"}};
  for (const auto& c : cases) {
    const REGDATA d = date(c.stored, 2, 1);
    EXPECT_EQ(written(9, [&](char* b) { return KXAUX_DataParaAsciiEx(&d, b); }), c.ddmmyyyy)
        << c.stored;
  }
  const REGTEMPO m{date(99, 12, 31), hms(23, 59, 59)};
  EXPECT_EQ(written(15, [&](char* b) { return KXAUX_TempoParaAscii(&m, b); }), "19991231235959");
}

TEST(DateWriters, NoDateGivesEmptyDisplayTexts) {
  const REGTEMPO zero{};
  const REGDATA noDay = date(2024, 3, 0);
  const REGDATA noMonth = date(2024, 0, 3);
  EXPECT_EQ(written(1, [&](char* b) { return KXAUX_FormataData(&zero.date, b); }), "");
  EXPECT_EQ(written(1, [&](char* b) { return KXAUX_FormataData(&noDay, b); }), "");
  EXPECT_EQ(written(1, [&](char* b) { return KXAUX_FormataData(&noMonth, b); }), "");
  EXPECT_EQ(written(1, [&](char* b) { return KXAUX_FormataTempo(&zero, b); }), "");
  // The digit texts still print it.
  EXPECT_EQ(written(7, [&](char* b) { return KXAUX_DataParaAscii(&zero.date, b); }), "000000");
}

TEST(DateWriters, OutOfRangeFieldsKeepTheirWidth) {
  const REGHORA t = hms(200, 255, 100);
  const REGDATA d = date(65535, 255, 123);
  const REGTEMPO m{d, t};
  EXPECT_EQ(written(7, [&](char* b) { return KXAUX_HoraParaAscii(&t, b); }), "005500");
  EXPECT_EQ(written(9, [&](char* b) { return KXAUX_FormataHora(&t, b); }), "00:55:00");
  EXPECT_EQ(written(7, [&](char* b) { return KXAUX_DataParaAscii(&d, b); }), "235535");
  EXPECT_EQ(written(9, [&](char* b) { return KXAUX_DataParaAsciiEx(&d, b); }), "23555535");
  EXPECT_EQ(written(15, [&](char* b) { return KXAUX_TempoParaAscii(&m, b); }), "55355523005500");
  EXPECT_EQ(written(9, [&](char* b) { return KXAUX_FormataData(&d, b); }), "23/55/35");
  EXPECT_EQ(written(18, [&](char* b) { return KXAUX_FormataTempo(&m, b); }), "23/55/35 00:55:00");
}

TEST(DateWriters, NullRecordOrBufferWritesNothing) {
  const REGDATA d = date(2024, 1, 1);
  char buffer[4] = "xy";
  EXPECT_EQ(KXAUX_FormataData(nullptr, buffer), buffer);
  EXPECT_STREQ(buffer, "xy");
  EXPECT_EQ(KXAUX_FormataData(&d, nullptr), nullptr);
  EXPECT_EQ(KXAUX_HoraParaAscii(nullptr, buffer), buffer);
  EXPECT_EQ(KXAUX_TempoParaAscii(nullptr, buffer), buffer);
  EXPECT_STREQ(buffer, "xy");
}

struct TimeCase {
  const char* text;
  std::int32_t valid;
  unsigned h, m, s;
};

TEST(AsciiParaHora, ReadsHhmmAndHhmmss) {
  const TimeCase cases[] = {
      {"2400", 1, 24, 0, 0},     {"1260", 0, 12, 60, 0},
      {"123456", 1, 12, 34, 56}, {"0930", 1, 9, 30, 0},
      {"093015", 1, 9, 30, 15},  {"235999", 1, 23, 59, 99},  // seconds unchecked
      {"2500", 0, 25, 0, 0},     {"", 1, 0, 0, 0},
      {"930", 1, 0, 9, 30},
  };
  for (const TimeCase& c : cases) {
    REGHORA t{0xEE, 0xEE, 0xEE};
    EXPECT_EQ(KXAUX_AsciiParaHora(&t, c.text), c.valid) << c.text;
    EXPECT_EQ(t.hour, c.h) << c.text;
    EXPECT_EQ(t.minute, c.m) << c.text;
    EXPECT_EQ(t.second, c.s) << c.text;
    EXPECT_EQ(KXAUX_AsciiParaHora(nullptr, c.text), c.valid) << c.text;
  }
  // A sign makes the hour and minute fields negative, which the range check
  // lets through: only too large an hour or minute fails.
  EXPECT_EQ(KXAUX_AsciiParaHora(nullptr, "-1234"), 1);
  EXPECT_EQ(KXAUX_AsciiParaHora(nullptr, "-2500"), 1);
}

struct DateCase {
  const char* text;
  std::int32_t valid;
  unsigned year, month, day;
};

TEST(AsciiParaData, ReadsDdmmyyWithThePivot) {
  const DateCase cases[] = {
      {"311299", 1, 1999, 12, 31}, {"010100", 1, 2000, 1, 1}, {"000000", 0, 0, 0, 0},
      {"321299", 0, 0, 0, 0},      {"011380", 0, 0, 0, 0},    {"150679", 1, 2079, 6, 15},
      {"150680", 1, 1980, 6, 15},  {"abc", 0, 0, 0, 0},       {"10180", 1, 1980, 1, 1},
  };
  for (const DateCase& c : cases) {
    REGDATA d{0xEEEE, 0xEE, 0xEE};
    EXPECT_EQ(KXAUX_AsciiParaData(&d, c.text), c.valid) << c.text;
    EXPECT_EQ(d.year, c.year) << c.text;
    EXPECT_EQ(d.month, c.month) << c.text;
    EXPECT_EQ(d.day, c.day) << c.text;
    EXPECT_EQ(KXAUX_AsciiParaData(nullptr, c.text), c.valid);
  }
}

TEST(AsciiParaDataEx, ReadsDdmmyyyyWithTheYearRule) {
  const DateCase cases[] = {
      {"31121999", 1, 1999, 12, 31},   {"01012024", 1, 2024, 1, 1}, {"01010005", 1, 2005, 1, 1},
      {"01010099", 1, 1999, 1, 1},     {"00012024", 0, 0, 0, 0},    {"01132024", 0, 0, 0, 0},
      {"3112199912", 1, 1999, 12, 31},  // cut at 8 characters
      {"010124", 1, 2024, 1, 1},        // a short text: the year field is what there is
      {"0101", 1, 2000, 1, 1},         {"01", 0, 0, 0, 0},          {"", 0, 0, 0, 0},
  };
  for (const DateCase& c : cases) {
    REGDATA d{0xEEEE, 0xEE, 0xEE};
    EXPECT_EQ(KXAUX_AsciiParaDataEx(&d, c.text), c.valid) << c.text;
    EXPECT_EQ(d.year, c.year) << c.text;
    EXPECT_EQ(d.month, c.month) << c.text;
    EXPECT_EQ(d.day, c.day) << c.text;
  }
}

TEST(AsciiParaDataEx, NeverReadsPastTheEndOfAShortText) {
  // Exactly as long as the text and its NUL: any read beyond is out of bounds.
  const char* const texts[] = {"0101", "010", "31129", ""};
  for (const char* text : texts) {
    const std::size_t size = std::strlen(text) + 1;
    auto exact = std::make_unique<char[]>(size);
    std::memcpy(exact.get(), text, size);
    REGDATA d{};
    KXAUX_AsciiParaDataEx(&d, exact.get());
  }
  // A field that ends early holds only what was there.
  REGDATA d{};
  EXPECT_EQ(KXAUX_AsciiParaDataEx(&d, "31129"), 1);
  EXPECT_EQ(d.year, 2009);
}

TEST(AsciiParaTempo, ReadsYyyymmddhhmmss) {
  REGTEMPO m{};
  EXPECT_EQ(KXAUX_AsciiParaTempo(&m, "20240131"), 1);
  EXPECT_EQ(m.date.year, 2024);
  EXPECT_EQ(m.date.month, 1);
  EXPECT_EQ(m.date.day, 31);
  EXPECT_EQ(m.time.hour, 0);
  EXPECT_EQ(m.time.minute, 0);
  EXPECT_EQ(m.time.second, 0);

  EXPECT_EQ(KXAUX_AsciiParaTempo(&m, "19991231235958"), 1);
  EXPECT_EQ(m.date.year, 1999);
  EXPECT_EQ(m.time.hour, 23);
  EXPECT_EQ(m.time.second, 58);
  // The century digits are not read: the pivot decides.
  EXPECT_EQ(KXAUX_AsciiParaTempo(&m, "18991231"), 1);
  EXPECT_EQ(m.date.year, 1999);
  // The date's check is the result; the time is filled either way.
  EXPECT_EQ(KXAUX_AsciiParaTempo(&m, "20241301101112"), 0);
  EXPECT_EQ(m.date.year, 0);
  EXPECT_EQ(m.time.hour, 10);
  EXPECT_EQ(KXAUX_AsciiParaTempo(&m, "2024"), 0);
  EXPECT_EQ(KXAUX_AsciiParaTempo(nullptr, "20240131"), 1);
}

TEST(DateComparisons, SignSaysWhichIsEarlier) {
  const REGDATA jan31 = date(2024, 1, 31);
  const REGDATA feb01 = date(2024, 2, 1);
  const REGDATA dec31 = date(2023, 12, 31);
  EXPECT_LT(KXAUX_ComparaData(&jan31, &feb01), 0);
  EXPECT_GT(KXAUX_ComparaData(&jan31, &dec31), 0);
  EXPECT_EQ(KXAUX_ComparaData(&jan31, &jan31), 0);
  EXPECT_EQ(KXAUX_ComparaData(&jan31, nullptr), 0);

  const REGHORA a = hms(10, 0, 0);
  const REGHORA b = hms(9, 59, 59);
  const REGHORA c = hms(10, 0, 1);
  EXPECT_GT(KXAUX_ComparaHora(&a, &b), 0);
  EXPECT_LT(KXAUX_ComparaHora(&a, &c), 0);
  EXPECT_EQ(KXAUX_ComparaHora(&a, &a), 0);
  EXPECT_EQ(KXAUX_ComparaHora(nullptr, &a), 0);

  const REGTEMPO t1{jan31, hms(23, 59, 59)};
  const REGTEMPO t2{feb01, hms(0, 0, 0)};
  const REGTEMPO twoDigit{date(24, 1, 31), hms(23, 59, 59)};
  EXPECT_EQ(KXAUX_ComparaTempo(&t1, &t2), -1);
  EXPECT_EQ(KXAUX_ComparaTempo(&t2, &t1), 1);
  EXPECT_EQ(KXAUX_ComparaTempo(&t1, &t1), 0);
  EXPECT_EQ(KXAUX_ComparaTempo(&t1, &twoDigit), 0);  // compared as full years
  EXPECT_EQ(KXAUX_ComparaTempo(&t1, nullptr), 0);
}

}  // namespace
