// Money rounding, truncation and leading zeros, through kxaux32's exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "kx/kxaux.h"

namespace {

TEST(AjustaDecimais, RoundsCentsHalfAwayFromZero) {
  const struct {
    double value, expected;
  } cases[] = {
      {2.346, 2.35},
      {-2.346, -2.35},
      {2.344, 2.34},
      {-2.344, -2.34},
      {2.675, 2.68},
      {-2.675, -2.68},
      {0.0, 0.0},
      {-0.004, 0.0},
      {0.015, 0.02},
      // Stored just below the half cent, where the added half cent does not reach.
      {1.005, 1.0},
      {1234567.895, 1234567.89},
      // A weighed item's total, 0.350 kg at 42.90: the sum with the half cent
      // must be taken at a double's precision, or it stays below 15.02.
      {0.350 * 42.90, 15.02},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(KXAUX_AjustaDecimais(c.value), c.expected) << c.value;
  }
}

TEST(AjustaDecimaisCasas, RoundsToTheGivenDecimals) {
  const struct {
    double value;
    std::int32_t decimals;
    double expected;
  } cases[] = {
      {2.346, 2, 2.35},    {1.2355, 3, 1.236}, {-1.2355, 3, -1.236},   {2.5, 0, 3},  {-2.5, 0, -3},
      {1.23449, 3, 1.234}, {0.5, 0, 1},        {1234.5678, 1, 1234.6}, {15, -1, 20}, {7.25, 1, 7.3},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(KXAUX_AjustaDecimaisCasas(c.value, c.decimals), c.expected)
        << c.value << " to " << c.decimals;
  }
  // Nothing left to round beyond a double's range: the value comes back.
  EXPECT_DOUBLE_EQ(KXAUX_AjustaDecimaisCasas(1.25, 400), 1.25);
}

TEST(TruncaDecimaisCasas, CutsAfterRoundingThreeDecimalsFurther) {
  const struct {
    double value;
    std::int32_t decimals;
    double expected;
  } cases[] = {
      {1.2399999, 2, 1.24}, {1.2391, 2, 1.23}, {-1.2391, 2, -1.23},
      {1.999, 0, 1},        {-1.999, 0, -1},   {1.23456789, 9, 1.2345678},  // at most 7 decimals
      {5.5, -2, 5},         {0.0, 2, 0.0},     {123456789.987, 1, 123456789.9},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(KXAUX_TruncaDecimaisCasas(c.value, c.decimals), c.expected)
        << c.value << " to " << c.decimals;
  }
  EXPECT_TRUE(std::isnan(KXAUX_TruncaDecimaisCasas(std::nan(""), 2)));
  EXPECT_DOUBLE_EQ(KXAUX_TruncaDecimaisCasas(1e300, 2), 1e300);
}

TEST(ColocaZerosEsquerda, RightAlignsInTheWidth) {
  const struct {
    const char* text;
    std::int32_t width;
    const char* expected;
  } cases[] = {
      {"7", 3, "007"},   {"12345", 3, "123"}, {"", 3, "000"},
      {"123", 3, "123"}, {"12", 0, ""},       {"12", -4, ""},
  };
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(KXAUX_ColocaZerosEsquerda(out, c.text, c.width), out);
    EXPECT_STREQ(out, c.expected) << c.text << ' ' << c.width;
  }
}

TEST(ColocaZerosEsquerda, WorksInPlace) {
  char buffer[16] = "42";
  EXPECT_STREQ(KXAUX_ColocaZerosEsquerda(buffer, buffer, 6), "000042");
  EXPECT_STREQ(KXAUX_ColocaZerosEsquerda(buffer, buffer, 3), "000");
}

TEST(RetiraZerosEsquerda, DropsLeadingZeros) {
  const struct {
    const char* text;
    std::int32_t length;
    const char* expected;
  } cases[] = {
      {"000", 0, ""},     {"00120", 0, "120"}, {"00120", 4, "12"}, {"120", 0, "120"},
      {"0012", 50, "12"}, {"", 0, ""},         {"0a0", 0, "a0"},
  };
  for (const auto& c : cases) {
    char out[16];
    EXPECT_EQ(KXAUX_RetiraZerosEsquerda(out, c.text, c.length), out);
    EXPECT_STREQ(out, c.expected) << c.text << ' ' << c.length;
  }
  char buffer[16] = "000715";
  EXPECT_STREQ(KXAUX_RetiraZerosEsquerda(buffer, buffer, 0), "715");
}

}  // namespace
