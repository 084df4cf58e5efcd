// The command layer: fields, totals, tax table, units and the item line.
#include <cmath>
#include <limits>

#include "kx/ecf375ep/fields.h"
#include "printer_fixture.h"

namespace dataregistest {
namespace {

using kx::ecf375ep::FormatFixed;
using kx::ecf375ep::ParseAmount;

// 12.345 with two decimals scales to 1234.5, and std::round takes the half away from zero, hence
// 1235.
TEST(FormatFixed, BuildsTheFieldFromOneRoundedNumber) {
  const struct {
    std::size_t width;
    double value;
    int decimals;
    const char* field;
  } cases[] = {
      {6, 1.9996, 3, "002000"},  // the fraction carries into the units
      {6, 1.5, 3, "001500"},     {9, 12.345, 2, "000001235"}, {14, 0, 2, "00000000000000"},
      {6, 999.999, 3, "999999"}, {9, 0.07, 2, "000000007"},
  };
  for (const auto& c : cases) {
    const auto out = FormatFixed(c.width, c.value, c.decimals);
    ASSERT_TRUE(out) << c.value;
    EXPECT_EQ(*out, c.field) << c.value;
  }
}

// The first two cases each need seven digits: 1000 scales to 1000000, and 999.9996 only reaches
// that number by rounding, so the limit has to be tested on the rounded value.
TEST(FormatFixed, RefusesWhatTheFieldCannotHold) {
  EXPECT_FALSE(FormatFixed(6, 1000, 3));
  EXPECT_FALSE(FormatFixed(6, 999.9996, 3));
  EXPECT_FALSE(FormatFixed(6, -1, 3));
  EXPECT_FALSE(FormatFixed(6, std::numeric_limits<double>::quiet_NaN(), 3));
  EXPECT_FALSE(FormatFixed(6, std::numeric_limits<double>::infinity(), 3));
}

// ParseAmount does not apply the implied decimals: 12345 comes back as 12345, and scaling it is
// left to the caller.
TEST(ParseAmount, ReadsDigitsWithImpliedDecimals) {
  EXPECT_DOUBLE_EQ(ParseAmount("0000000000012345"), 12345);
  // Spaces and zeros are all skipped, which leaves an empty string that strtod reads as 0.
  EXPECT_DOUBLE_EQ(ParseAmount("  000"), 0);
  EXPECT_DOUBLE_EQ(ParseAmount("12,5"), 12.5);
  // Only a comma is a decimal point; a '.' is passed over like any other
  // character that is not a digit.
  EXPECT_DOUBLE_EQ(ParseAmount("1.234,5"), 1234.5);
  EXPECT_DOUBLE_EQ(ParseAmount("12.34"), 1234);
  // Only the last 15 digits count.
  EXPECT_DOUBLE_EQ(ParseAmount("9123456789012345"), 123456789012345.0);
}

// The expected values are the simulator's. The date runs day, month, year: 171226 matches the day
// 17 and year 2026 read from the clock below.
TEST_F(PrinterTest, TotalsCountersAndIdentityComeFromVOAndL) {
  ASSERT_TRUE(layer.readTotals(true));
  const auto& t = layer.totals();
  EXPECT_TRUE(t.valid);
  EXPECT_EQ(t.date, "171226");
  EXPECT_EQ(t.checkout, 3);
  EXPECT_EQ(t.serial, "DR37512");
  EXPECT_EQ(t.firmware, "2.05");
  EXPECT_EQ(t.hour, 10);
  const auto clockRead = layer.readDateTime();
  ASSERT_TRUE(clockRead);
  EXPECT_EQ(clockRead->year, 2026);
  EXPECT_EQ(clockRead->day, 17);
  EXPECT_FALSE(clockRead->daylight);
}

// "kg" shows that case is ignored, "LX" matches by its first letter alone, and "ZZ" finds neither
// and falls back to 1.
TEST_F(PrinterTest, UnitIndexByNameThenFirstLetterThenOne) {
  ASSERT_TRUE(layer.readUnits());
  EXPECT_EQ(layer.unitIndex(""), 1);
  EXPECT_EQ(layer.unitIndex("kg"), 2);
  EXPECT_EQ(layer.unitIndex("LX"), 3);
  EXPECT_EQ(layer.unitIndex("ZZ"), 1);
}

TEST_F(PrinterTest, TheItemLineTakesTheRegisterOfItsTaxCode) {
  ASSERT_TRUE(layer.readTaxTotals());
  ASSERT_TRUE(layer.readUnits());
  kx::fiscal::Item item;
  item.nome = "ARROZ TOTAL 5KG";
  item.codigo = "123";
  item.unidade = "UN";
  item.quantidade = 2;
  item.precoUnitario = 10.5;
  item.desconto = 0.5;
  item.aliquota = '2';
  auto line = layer.itemLine(item, true);
  ASSERT_TRUE(line);
  // Code, space and name are padded to 36 characters, 24 of text plus 12 spaces, and the register
  // follows. Quantity 2 becomes 002000 with three decimals. The discount comes off the unit price,
  // 10.50 - 0.50 = 10.00, written as 000001000, so two units total 20.00.
  EXPECT_EQ(line->data, std::string("00000123 ARROZ T@TAL 5KG") + std::string(12, ' ') +
                            "01"
                            "002000"
                            "000001000"
                            "0000"
                            "01");
  EXPECT_DOUBLE_EQ(line->total, 20.00);
  EXPECT_EQ(line->rate, 1200);
  item.codigoEan = "7891234567895";
  item.aliquota = 'F';
  line = layer.itemLine(item, true);
  ASSERT_TRUE(line);
  // The 13-digit EAN replaces the eight-digit code, yet the register stays at offset 36: the
  // longer code takes its room from the name.
  EXPECT_EQ(line->data.substr(0, 14), "7891234567895 ");
  EXPECT_EQ(line->data.substr(36, 2), "03");
  // 1000 with three decimals needs seven digits and the quantity field has six, so no line is
  // built.
  item.quantidade = 1000;
  EXPECT_FALSE(layer.itemLine(item, true));
}

}  // namespace
}  // namespace dataregistest
