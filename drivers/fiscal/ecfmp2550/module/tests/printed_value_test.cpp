// DrvFISCAL_ImprimeValor takes the columns its flags ask for, in the 48 of
// the printer's line, as DrvFISCAL_ImprimeTexto does.
#include "mp2550_fixture.h"

namespace mp2550drv {
namespace {

using PrintedValueTest = OpenDayTest;

TEST_F(PrintedValueTest, AnAmountIsCentredOrRightAlignedIn48Columns) {
  struct Row {
    std::uint32_t flags;
    std::string line;
  };
  // The amount is first right-aligned in 13 columns, 8 blanks before the 5 characters of 12,50.
  // That block is then placed in the 48: centred after (48 - 13) / 2 = 17 blanks, right-aligned
  // after 48 - 13 = 35.
  const Row rows[] = {
      {IMP_FIMLINHA, std::string(8, ' ') + "12,50"},
      {IMP_FIMLINHA | IMP_CENTRALIZA, std::string(17 + 8, ' ') + "12,50"},
      {IMP_FIMLINHA | IMP_DIREITA, std::string(35 + 8, ' ') + "12,50"},
  };
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  const double amount = 12.5;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), row.flags), 0) << errorText();
    ASSERT_FALSE(simulator.printed().empty());
    const std::string& printed = simulator.printed().back();
    // Trailing blanks and line ends are cut, so only the left padding and the text are compared.
    EXPECT_EQ(printed.substr(0, printed.find_last_not_of(" \r\n") + 1), row.line);
  }
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
}

}  // namespace
}  // namespace mp2550drv
