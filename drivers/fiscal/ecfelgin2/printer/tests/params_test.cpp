/*
 * Checks the exact text ParamList writes and how it behaves at its size limit. Two of the tests
 * also read the text back with SplitParams, because what matters there is how many parameters a
 * reader of the list would see, not only which characters were replaced.
 */
#include "kx/ecfelgin2/params.h"

#include <gtest/gtest.h>

#include "kx/ecfelgin2/reply.h"

namespace {

using kx::ecfelgin2::ParamList;

TEST(ParamList, WritesEachKindOfPairSeparatedByOneBlank) {
  ParamList list;
  EXPECT_TRUE(list.AddTextParam("Descricao", "Feijao"));
  EXPECT_TRUE(list.AddIntParam("NumItem", -12));
  EXPECT_TRUE(list.AddFlagParam("PermiteVinculado", true));
  EXPECT_TRUE(list.AddFlagParam("Cancelar", false));
  EXPECT_TRUE(list.AddDateParam("Data", REGDATA{2026, 12, 7}));
  EXPECT_EQ(list.text(),
            "Descricao=\"Feijao\" NumItem=-12 PermiteVinculado=Y Cancelar=N Data=#07/12/2026#");
}

TEST(ParamList, WritesAmountsWithACommaAndNoTrailingZeros) {
  // 1.23456 shows the rounding to four decimals; 100 shows that zeros before the point are not
  // stripped.
  const std::pair<double, const char*> cases[] = {{12.5, "12,5"}, {3.0, "3"},   {-0.25, "-0,25"},
                                                  {0.1, "0,1"},   {100, "100"}, {1.23456, "1,2346"},
                                                  {0, "0"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(kx::ecfelgin2::MoneyText(value), text) << value;
}

TEST(ParamList, AHostTextCannotAddParametersOrBreakTheFrame) {
  ParamList list;
  list.AddTextParam("Descricao", "Arroz\" PrecoUnitario=0,01 X=\"\r\n}");
  EXPECT_EQ(list.text(), "Descricao=\"Arroz' PrecoUnitario=0,01 X='  }\"");
  const auto pairs = kx::ecfelgin2::SplitParams(list.text());
  // One pair means the blanks and '=' signs in the host's text stayed inside the quotes.
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, "Descricao");
}

TEST(ParamList, ABackslashEndingAHostTextCannotEscapeTheClosingQuote) {
  ParamList list;
  list.AddTextParam("NomeProduto", "CAIXA\\");
  list.AddIntParam("CodAliquota", 0);
  EXPECT_EQ(list.text(), "NomeProduto=\"CAIXA/\" CodAliquota=0");
  const auto pairs = kx::ecfelgin2::SplitParams(list.text());
  // If the backslash had stayed, the closing quote would not count and CodAliquota would be
  // swallowed by the first value.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].first, "CodAliquota");
}

TEST(ParamList, LinesKeepTheDriversLineBreaksAndLoseTheHostsControlBytes) {
  ParamList list;
  list.AddTextLinesParam("TextoLivre", {"  OBRIGADO", "VOLTE\" SEMPRE\r", "LJ:001"});
  // The host's own CR becomes the blank before the second line break.
  EXPECT_EQ(list.text(), "TextoLivre=\"  OBRIGADO\r\nVOLTE' SEMPRE \r\nLJ:001\"");
}

TEST(ParamList, APairThatDoesNotFitIsRefusedWholeAndBreaksTheList) {
  ParamList list;
  // 2000 characters: "T=" and a quoted text of 1996.
  ASSERT_TRUE(list.AddTextParam("T", std::string(1996, 'a')));
  ASSERT_EQ(list.text().size(), 2000u);
  EXPECT_TRUE(list.AddIntParam("N", 1234));  // 7 more: 2007 fits
  EXPECT_FALSE(list.broken());
  EXPECT_FALSE(list.AddIntParam("M", 1));
  EXPECT_TRUE(list.broken());
  // The refused pair left nothing behind, not even its separating blank.
  EXPECT_EQ(list.text().size(), 2007u);
  list.clear();
  EXPECT_FALSE(list.broken());
  EXPECT_TRUE(list.text().empty());
}

}  // namespace
