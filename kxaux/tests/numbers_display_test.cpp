// Display texts of amounts, called through kxaux32's exports.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "kx/kxaux.h"

namespace {

struct AsciizCase {
  const char* number;
  std::int32_t decimals;
  std::uint32_t flags;
  const char* expected;
};

TEST(FormatDecimalAsciiz, GroupsThousandsAndFitsDecimals) {
  const AsciizCase cases[] = {
      {"-1234.5", 2, 0, "-1.234,50"},
      {"0012", 2, 0, "12,00"},
      {".75", 2, 0, "0,75"},
      {"1234567.891", 2, 0, "1.234.567,89"},  // cut, not rounded
      {"12", 0, 0, "12"},
      {"12", 0, KXAUX_FMT_KEEPCOMMA, "12,"},
      {"12.50", 3, KXAUX_FMT_TRIMZEROS, "12,5"},
      {"12", 2, KXAUX_FMT_TRIMZEROS, "12"},
      {"-0.5", 2, 0, "-0,50"},
      {"12.345", 0, 0, "12,345"},  // no decimals asked: all given ones kept
      {"12.", 0, 0, "12"},
      {"12.", 0, KXAUX_FMT_KEEPCOMMA, "12,"},
      {"0", 2, 0, "0,00"},
      {"000", 0, 0, "0"},
      {"", 2, 0, "0,00"},
      {"-", 0, 0, "-0"},
      {"100", 1, 0, "100,0"},
      {"1000", 1, 0, "1.000,0"},
      {"123456", 0, 0, "123.456"},
      {"1234567890", 2, 0, "1.234.567.890,00"},
      {"0.10", 2, KXAUX_FMT_TRIMZEROS, "0,1"},
      {"0.00", 2, KXAUX_FMT_TRIMZEROS, "0"},
      {"12.5", 0, KXAUX_FMT_TRIMZEROS, "12,5"},  // trimming only with decimals asked
      {"12.5", -3, 0, "12,5"},                   // negative decimals count as none
  };
  for (const AsciizCase& c : cases) {
    char out[64];
    EXPECT_EQ(KXAUX_FormatDecimalAsciiz(out, c.number, c.decimals, c.flags), out);
    EXPECT_STREQ(out, c.expected) << '"' << c.number << "\" " << c.decimals << " flags " << c.flags;
  }
}

TEST(FormatDecimalAsciiz, NullOutputOrTextIsHarmless) {
  EXPECT_EQ(KXAUX_FormatDecimalAsciiz(nullptr, "12", 2, 0), nullptr);
  char out[16];
  EXPECT_STREQ(KXAUX_FormatDecimalAsciiz(out, nullptr, 2, 0), "0,00");
}

struct DoubleCase {
  double value;
  std::int32_t decimals;
  std::uint32_t flags;
  const char* expected;
};

TEST(FormatDecimalDouble, PrintsTheValueThenFormatsIt) {
  const DoubleCase cases[] = {
      {1234.5, 2, 0, "1.234,50"},
      {-1234.5, 2, 0, "-1.234,50"},
      {0.75, 2, 0, "0,75"},
      {12, 0, 0, "12"},
      {12, 0, KXAUX_FMT_KEEPCOMMA, "12,"},
      {12.5, 3, KXAUX_FMT_TRIMZEROS, "12,5"},
      {1234567.891, 2, 0, "1.234.567,89"},
      {1e15, 2, 0, "1.000.000.000.000.000,00"},
      {0.1, 20, 0, "0,10000000000000000555"},  // the exact binary value
      // Values just below a tie print rounded down, as the exact value says.
      {2.675, 2, 0, "2,67"},
      {1.005, 2, 0, "1,00"},
      {9.995, 2, 0, "9,99"},
      // Exact ties go away from zero on every platform.
      {0.125, 2, 0, "0,13"},
      {-0.125, 2, 0, "-0,13"},
      {0.375, 2, 0, "0,38"},
      {2.5, 0, 0, "3"},
      {-2.5, 0, 0, "-3"},
      {0.5, 0, 0, "1"},
      {9.5, 0, 0, "10"},
      {99.95, 1, 0, "100,0"},  // stored just above the tie, carries into the integer
      {999.5, 0, 0, "1.000"},
      // A value that prints as zero has no sign.
      {-0.0, 2, 0, "0,00"},
      {-0.001, 2, 0, "0,00"},
      {-0.4, 0, 0, "0"},
  };
  for (const DoubleCase& c : cases) {
    char out[96];
    EXPECT_EQ(KXAUX_FormatDecimalDouble(out, c.value, c.decimals, c.flags), out);
    EXPECT_STREQ(out, c.expected) << c.value << " with " << c.decimals;
  }
}

TEST(FormatDecimalDouble, NonFiniteValuesPrintAsZero) {
  char out[32];
  EXPECT_STREQ(KXAUX_FormatDecimalDouble(out, std::nan(""), 2, 0), "0,00");
  EXPECT_STREQ(KXAUX_FormatDecimalDouble(out, HUGE_VAL, 2, 0), "0,00");
  EXPECT_STREQ(KXAUX_FormatDecimalDouble(out, -HUGE_VAL, 0, 0), "0");
}

TEST(FormatDecimalDouble, HugeValuesStayWithinThePrintedTextBound) {
  // The printed text is cut at 51 characters, so the display text is bounded
  // (51 characters, a '.' per three digits, the ',' and the decimals).
  char out[256];
  std::memset(out, '#', sizeof(out));
  KXAUX_FormatDecimalDouble(out, std::numeric_limits<double>::max(), 2, 0);
  const std::string text = out;
  EXPECT_EQ(text.substr(0, 8), "179.769.");
  EXPECT_LE(text.size(), 51u + 17u + 3u);
  EXPECT_EQ(text.substr(text.size() - 3), ",00");
  // Many decimals: printed up to the bound, then padded with zeros.
  KXAUX_FormatDecimalDouble(out, 0.5, 60, 0);
  EXPECT_EQ(std::string(out), "0," + std::string("5") + std::string(59, '0'));
}

TEST(FormatDecimalDouble, DoesNotFollowTheLocale) {
  const char* const names[] = {"pt_BR.UTF-8", "pt_BR.utf8", "pt_BR",
                               "de_DE.UTF-8", "de_DE.utf8", "de_DE"};
  const char* chosen = nullptr;
  for (const char* name : names) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  char out[64];
  EXPECT_STREQ(KXAUX_FormatDecimalDouble(out, 1234.5, 2, 0), "1.234,50") << chosen;
  EXPECT_STREQ(KXAUX_DoubleParaStrZero(out, 12.3, 8, 2), "00001230") << chosen;
  EXPECT_DOUBLE_EQ(KXAUX_StrZeroParaDouble("00001235", 0, 2), 12.35) << chosen;
  EXPECT_DOUBLE_EQ(KXAUX_TruncaDecimaisCasas(1.2391, 2), 1.23) << chosen;
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
