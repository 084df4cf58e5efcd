// Zero-padded digit fields, called through kxaux32's exports.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "kx/kxaux.h"

namespace {

constexpr char kUntouched = '#';

// An output area pre-filled with a marker, to see exactly what was written.
struct Area {
  std::array<char, 128> bytes;
  Area() { bytes.fill(kUntouched); }
  char* data() { return bytes.data(); }
  // Bytes from `from` on that were not written.
  bool untouchedFrom(std::size_t from) const {
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] != kUntouched) return false;
    }
    return true;
  }
};

struct StrZeroCase {
  double value;
  std::int32_t width;
  std::int32_t decimals;
  const char* expected;
};

TEST(DoubleParaStrZero, WritesExactlyTheFieldAndItsNul) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const StrZeroCase cases[] = {
      {12.3, 8, 2, "00001230"},
      {-5, 6, 0, "-00005"},
      {7.5, 4, 1, "0075"},
      {0, 5, 2, "00000"},
      // Without decimals the field holds the integer part, not a rounding.
      {12.5, 4, 0, "0012"},
      {7.6, 4, 0, "0007"},
      {-7.6, 4, 0, "-007"},
      {99.9999, 3, 0, "099"},
      {0.25, 3, 1, "003"},
      {0.0625, 4, 3, "0063"},
      // Cents are rounded the money way first.
      {2.675, 4, 2, "0268"},
      {1.005, 4, 2, "0100"},
      {0.125, 4, 2, "0013"},
      {-0.006, 5, 2, "-0001"},
      {-0.004, 5, 3, "-0004"},
      // A fraction that rounds up carries into the integer digits.
      {7.9996, 7, 3, "0008000"},
      {0.99996, 5, 4, "10000"},
      {-9.99999, 7, 4, "-100000"},
      // Small values below zero: within the tolerance they are zero, and a
      // value that rounds to zero has no sign.
      {-0.00005, 5, 2, "00000"},
      {-0.00005, 5, 0, "00000"},
      {-0.0, 4, 2, "0000"},
      {-0.0002, 5, 2, "00000"},
      {-0.4, 3, 0, "000"},
      // Too wide: the field keeps its first characters.
      {123456, 4, 0, "1234"},
      {-123456, 4, 0, "-234"},
      {1e300, 10, 2, "1000000000"},
      {std::numeric_limits<double>::max(), 6, 0, "179769"},
      // Not a number, or not finite: zeros, no sign.
      {kNaN, 6, 2, "000000"},
      {HUGE_VAL, 6, 2, "000000"},
      {-HUGE_VAL, 6, 2, "000000"},
      // Decimals are clamped to 0..width.
      {0.5, 2, 5, "50"},
      {7.6, 3, -1, "007"},
      // Only the low 8 bits are the width.
      {42, 0x0105, 0, "00042"},
      {42, 0, 0, ""},
  };
  for (const StrZeroCase& c : cases) {
    Area area;
    EXPECT_EQ(KXAUX_DoubleParaStrZero(area.data(), c.value, c.width, c.decimals), area.data());
    const std::size_t n = std::strlen(c.expected);
    EXPECT_EQ(std::string(area.data(), n), c.expected)
        << c.value << " width " << c.width << " decimals " << c.decimals;
    EXPECT_EQ(area.bytes[n], '\0');
    EXPECT_TRUE(area.untouchedFrom(n + 1)) << c.value;
  }
}

TEST(DoubleParaStrZero, WithoutNulWritesOnlyTheField) {
  Area area;
  KXAUX_DoubleParaStrZero(area.data(), 12.3, 8 | KXAUX_STRZERO_NONUL, 2);
  EXPECT_EQ(std::string(area.data(), 8), "00001230");
  EXPECT_TRUE(area.untouchedFrom(8));
}

TEST(DoubleParaStrZero, WidthIsBoundedBySeventyNineCharacters) {
  Area area;
  KXAUX_DoubleParaStrZero(area.data(), 1.5, 200, 2);
  EXPECT_EQ(std::string(area.data()), std::string(76, '0') + "150");
  EXPECT_TRUE(area.untouchedFrom(80));
  Area huge;
  KXAUX_DoubleParaStrZero(huge.data(), -std::numeric_limits<double>::max(), 255, 79);
  EXPECT_EQ(std::strlen(huge.data()), 79u);
  EXPECT_EQ(std::string(huge.data(), 7), "-797693");
  EXPECT_TRUE(huge.untouchedFrom(80));
}

struct ReadBackCase {
  const char* text;
  std::int32_t length;
  std::int32_t decimals;
  double expected;
};

TEST(StrZeroParaDouble, LastDigitsAreTheFraction) {
  const ReadBackCase cases[] = {
      {"00001235", 0, 2, 12.35},
      {"00001235", 6, 2, 0.12},
      {"-0001230", 0, 2, -12.3},
      {"1235", 0, 0, 1235},
      {"35", 0, 2, 0.35},
      {"5", 0, 3, 0.5},  // no more characters than decimals: the '.' just goes first
      {"", 0, 2, 0},
      {"abc", 0, 0, 0},
      {"12", 10, 1, 1.2},  // a length beyond the text stops at its end
      {"12345", 0, -2, 12345},
  };
  for (const ReadBackCase& c : cases) {
    EXPECT_DOUBLE_EQ(KXAUX_StrZeroParaDouble(c.text, c.length, c.decimals), c.expected)
        << c.text << ' ' << c.length << ' ' << c.decimals;
  }
}

TEST(StrZeroParaDouble, NullTextIsZero) {
  EXPECT_DOUBLE_EQ(KXAUX_StrZeroParaDouble(nullptr, 0, 2), 0.0);
  EXPECT_EQ(KXAUX_StrZeroParaLong(nullptr, 0), 0);
}

TEST(StrZeroParaDouble, ReadsAtMostSeventyEightCharacters) {
  const std::string text = std::string(78, '0') + "99";
  EXPECT_DOUBLE_EQ(KXAUX_StrZeroParaDouble(text.c_str(), 0, 0), 0.0);
  const std::string ones = "1" + std::string(77, '0') + "5";
  EXPECT_DOUBLE_EQ(KXAUX_StrZeroParaDouble(ones.c_str(), 0, 0), 1e77);
}

TEST(StrZeroParaDouble, RoundTripsTheFieldWriter) {
  const double values[] = {0.01, 12.34, 999999.99, -45.6, 1234567.89};
  for (double v : values) {
    char field[16];
    KXAUX_DoubleParaStrZero(field, v, 12, 2);
    EXPECT_DOUBLE_EQ(KXAUX_StrZeroParaDouble(field, 0, 2), v) << field;
  }
}

struct LongCase {
  std::uint32_t value;
  std::int32_t width;
  const char* expected;
};

TEST(LongParaStrZero, PadsOrKeepsTheFirstDigits) {
  const LongCase cases[] = {
      {42, 5, "00042"},
      {123456, 3, "123"},
      {0, 4, "0000"},
      {7, 0, ""},
      {4294967295u, 10, "4294967295"},
      {4294967295u, 12, "004294967295"},
      {42, 0x0305, "00042"},  // only the low 8 bits are the width
  };
  for (const LongCase& c : cases) {
    Area area;
    EXPECT_EQ(KXAUX_LongParaStrZero(area.data(), c.value, c.width), area.data());
    EXPECT_STREQ(area.data(), c.expected) << c.value << " width " << c.width;
    EXPECT_TRUE(area.untouchedFrom(std::strlen(c.expected) + 1));
  }
}

TEST(LongParaStrZero, NoNulAndTheWidthBound) {
  Area area;
  KXAUX_LongParaStrZero(area.data(), 42, 5 | KXAUX_STRZERO_NONUL);
  EXPECT_EQ(std::string(area.data(), 5), "00042");
  EXPECT_TRUE(area.untouchedFrom(5));
  Area wide;
  KXAUX_LongParaStrZero(wide.data(), 42, 250);
  EXPECT_EQ(std::string(wide.data()), std::string(77, '0') + "42");
  EXPECT_TRUE(wide.untouchedFrom(80));
}

struct LongReadCase {
  const char* text;
  std::int32_t length;
  std::int32_t expected;
};

TEST(StrZeroParaLong, ReadsASignedNumber) {
  const std::string long128 = std::string(127, '0') + "7";
  const LongReadCase cases[] = {
      {"00123", 0, 123},
      {"00123", 4, 12},
      {"-0042", 0, -42},
      {"12ab", 0, 12},
      {"abc", 0, 0},
      {"", 0, 0},
      {"99999999999", 0, 2147483647},  // saturates as the run time does
      {"-99999999999", 0, -2147483647 - 1},
      {long128.c_str(), 0, 0},    // at most 127 characters
      {long128.c_str(), 500, 0},  // a length above 127 counts as 127
      {"123", 127, 123},
  };
  for (const LongReadCase& c : cases) {
    EXPECT_EQ(KXAUX_StrZeroParaLong(c.text, c.length), c.expected) << c.text << ' ' << c.length;
  }
}

TEST(StrZeroParaLong, NeverReadsBeyondTheLength) {
  // A field inside a record: no NUL after it.
  const char record[] = {'0', '0', '4', '2', '9', '9'};
  EXPECT_EQ(KXAUX_StrZeroParaLong(record, 4), 42);
  auto exact = std::make_unique<char[]>(3);
  std::memcpy(exact.get(), "123", 3);
  EXPECT_EQ(KXAUX_StrZeroParaLong(exact.get(), 3), 123);
}

}  // namespace
