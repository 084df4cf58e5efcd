// Amount texts, field cuts and value texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <ostream>

#include "kx/ecfpos4000/fields.h"
#include "kx/fiscal/host_text.h"

namespace {

namespace ecf = kx::ecfpos4000;

struct AmountCase {
  double value;
  int decimals;
  const char* text;  // null: refused
  friend std::ostream& operator<<(std::ostream& out, const AmountCase& c) {
    return out << c.value << " with " << c.decimals << " decimals";
  }
};

class AmountText : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountText, WritesTheAmountWithACommaOrRefusesIt) {
  const AmountCase& c = GetParam();
  const auto text = ecf::amountText(c.value, c.decimals);
  if (c.text == nullptr) {
    EXPECT_FALSE(text) << *text;
  } else {
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, AmountText,
    ::testing::Values(AmountCase{0.01, 2, "0,01"}, AmountCase{1234.5, 2, "1234,50"},
                      AmountCase{2.5, 3, "2,500"}, AmountCase{0.0, 2, "0,00"},
                      AmountCase{-0.001, 2, "0,00"}, AmountCase{-12.3, 2, "-12,30"},
                      AmountCase{999999999999.99, 2, "999999999999,99"},
                      AmountCase{999999999999.996, 2, nullptr}, AmountCase{1e13, 2, nullptr},
                      AmountCase{-1e300, 2, nullptr}, AmountCase{std::nan(""), 2, nullptr},
                      AmountCase{kInf, 2, nullptr}, AmountCase{-kInf, 3, nullptr}));

// A host may set any locale; the printer always reads a comma.
TEST(AmountTextLocale, DoesNotFollowTheGlobalLocale) {
  struct Dot : std::numpunct<char> {
    char do_decimal_point() const override { return '#'; }
  };
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Dot));
  const auto text = ecf::amountText(3.25, 2);
  std::locale::global(previous);
  EXPECT_EQ(text, "3,25");
}

TEST(FieldText, CutsAtTheNulAndTheWidth) {
  EXPECT_EQ(ecf::fieldText("ABCDEF", 4), "ABCD");
  EXPECT_EQ(ecf::fieldText(std::string_view("AB\0CD", 5), 4), "AB");
  // A host pointer is read with hostText: null is empty, and an array
  // without a NUL is read only up to the width.
  EXPECT_EQ(kx::fiscal::hostText(nullptr, 4), "");
  const char unterminated[3] = {'X', 'Y', 'Z'};
  EXPECT_EQ(kx::fiscal::hostText(unterminated, 3), "XYZ");
}

TEST(ValueText, ReadsTheNumberAfterBlanks) {
  EXPECT_DOUBLE_EQ(ecf::parseValueText("00000000012345"), 12345);
  EXPECT_DOUBLE_EQ(ecf::parseValueText(" 12,50"), 12.5);
  EXPECT_DOUBLE_EQ(ecf::parseValueText("+7"), 7);
  EXPECT_DOUBLE_EQ(ecf::parseValueText("-3"), -3);
  EXPECT_DOUBLE_EQ(ecf::parseValueText(""), 0);
  EXPECT_DOUBLE_EQ(ecf::parseValueText("abc"), 0);
  EXPECT_DOUBLE_EQ(ecf::parseValueText("1e999"), 0);
}

}  // namespace
