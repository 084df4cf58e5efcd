// Packed BCD, dates, amounts as digits, the print line and the status texts.
#include <gtest/gtest.h>

#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfmp2550/print_line.h"
#include "kx/ecfmp2550/status.h"

namespace mp2550test {
namespace {

using namespace kx::ecfmp2550;

TEST(Bcd, DigitsAndDecimals) {
  // Nine bytes are eighteen digits; with two decimals the trailing 12345678 reads as 123456.78.
  const std::uint8_t gt[9] = {0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78};
  EXPECT_DOUBLE_EQ(*BcdToDouble(gt, 9, 2), 123456.78);
  const std::uint8_t coo[3] = {0x00, 0x01, 0x09};
  EXPECT_DOUBLE_EQ(*BcdToDouble(coo, 3, 0), 109);
  // The low half of 0x1A is not a decimal digit, which voids the whole value: no number, and no
  // digits either.
  const std::uint8_t bad[2] = {0x1A, 0x00};
  EXPECT_FALSE(BcdToDouble(bad, 2, 0).has_value());
  EXPECT_EQ(BcdDigits(bad, 2), "");
}

TEST(Bcd, Dates) {
  struct Case {
    std::uint8_t bytes[3];
    unsigned day, month, year;
  };
  // Bytes run day, month, year. Year 79 lands in 2079 and 85 in 1985, so the century changes
  // somewhere between them. With day and month zero the date still parses, but the year stays 26
  // with no century added.
  const Case cases[] = {{{0x17, 0x12, 0x26}, 17, 12, 2026},
                        {{0x01, 0x02, 0x85}, 1, 2, 1985},
                        {{0x31, 0x01, 0x79}, 31, 1, 2079},
                        {{0x00, 0x00, 0x26}, 0, 0, 26}};
  for (const Case& c : cases) {
    const auto d = BcdToDate(c.bytes);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->day, c.day);
    EXPECT_EQ(d->month, c.month);
    EXPECT_EQ(d->year, c.year);
  }
  const std::uint8_t bad[3] = {0xF1, 0x01, 0x01};
  EXPECT_FALSE(BcdToDate(bad).has_value());
}

TEST(Digits, FitOrNothing) {
  EXPECT_EQ(Digits(12.345, 9, 3), "000012345");
  // The sum is slightly above 0.3 in binary; the digits must still come out as 30 hundredths.
  EXPECT_EQ(Digits(0.1 + 0.2, 14, 2), "00000000000030");
  EXPECT_EQ(Digits(9999.999, 7, 3), "9999999");
  // 10000 with three decimals needs eight digits, one more than the width, so the result is empty
  // rather than cut. A negative amount is empty too.
  EXPECT_EQ(Digits(10000, 7, 3), "");
  EXPECT_EQ(Digits(-1, 7, 3), "");
}

TEST(CodeField, ReadAsANumberInThirteenDigits) {
  // Leading blanks are skipped and reading stops at the first non-digit, so "123-45" gives 123.
  // Leading zeros do not count towards the width: seventeen characters with four zeros in front
  // fit in thirteen digits, while fourteen significant digits give an empty field.
  const struct {
    const char* code;
    const char* field;
  } cases[] = {
      {"7891000100103", "7891000100103"},
      {"  00123", "0000000000123"},
      {"123-45", "0000000000123"},
      {"ABC", "0000000000000"},
      {"", "0000000000000"},
      {"12345678901234", ""},
      {"0012345678901234", ""},
      {"00001234567890123", "1234567890123"},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeField(c.code), c.field) << c.code;
}

TEST(PrintLine, FinishedLines) {
  // Sixty characters are cut to the 48 columns before the line end is added.
  EXPECT_EQ(FinishedLine(std::string(60, 'x')), std::string(48, 'x') + "\r\n");
  // Blank or empty text keeps one space ahead of the line end.
  EXPECT_EQ(FinishedLine("     "), " \r\n");
  EXPECT_EQ(FinishedLine(""), " \r\n");
  EXPECT_EQ(FinishedLine("ab  "), "ab\r\n");
}

TEST(Status, ErrorTexts) {
  EXPECT_EQ(StatusErrorText(0, 0), "Sem Erro");
  // Both bits are set but neither has an error text, unlike the next cases, where the lowest bit
  // with a text decides.
  EXPECT_EQ(StatusErrorText(0x02, 0x01), "Erro Indeterminado");
  EXPECT_EQ(StatusErrorText(0x24, 0), "Comando Inexistente");
  EXPECT_EQ(StatusErrorText(0x40, 0x80), "Parâmetro Inválido");
  EXPECT_EQ(StatusErrorText(0x00, 0x06), "CGC/IE Não Programada");
  const auto lines = St2Lines(0x06);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Sem CGC e IE");
  EXPECT_EQ(lines[1], "Canc. Inválido");
  EXPECT_TRUE(St2Lines(0x40).empty());
}

}  // namespace
}  // namespace mp2550test
