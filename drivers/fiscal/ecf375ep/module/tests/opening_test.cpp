// The day opening's readings and the day state it leaves, and the amount
// line, through DriverProc against the simulated printer.
#include "dataregis_fixture.h"

namespace dataregisdrv {
namespace {

// Opening values a former day left in the day-state file.
class OpeningTest : public DataregisTest {
 protected:
  std::string devstatIni() const override {
    return "[DataregisFiscal4]\r\nTerminalAberto=0\r\nGrandeTotalInicial=123.45\r\n"
           "NOrdemInicial=77\r\nAbertura=010126\r\n";
  }
};

struct OpeningCase {
  DRVPARAM flag;
  std::size_t readings;
};

class FlagTest : public DataregisTest, public ::testing::WithParamInterface<OpeningCase> {};

// With the flag the day opening prints its plain reading X first, then the
// one left open for the host's texts; without it, the plain one alone.
TEST_P(FlagTest, TheFlagAddsTheReadingLeftOpen) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, GetParam().flag), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEITURA X"), GetParam().readings);
}

INSTANTIATE_TEST_SUITE_P(Opening, FlagTest,
                         ::testing::Values(OpeningCase{0, 1}, OpeningCase{1, 2}));

// The opening changes TerminalAberto and Abertura only: the other two
// values are written back as they were read.
TEST_F(OpeningTest, OpeningKeepsTheStoredOpeningValues) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  const std::string day = devstat();
  EXPECT_NE(day.find("TerminalAberto=1"), std::string::npos) << day;
  EXPECT_NE(day.find("GrandeTotalInicial=123.45"), std::string::npos) << day;
  EXPECT_NE(day.find("NOrdemInicial=77"), std::string::npos) << day;
  EXPECT_EQ(day.find("Abertura=010126"), std::string::npos) << day;
}

// The day file changed after the module was loaded: the opening reads it
// again, so the day opening writes back what it holds now, not what the
// load read.
TEST_F(OpeningTest, TheDayFileIsReadAgainAtEveryOpening) {
  checkout->writeFile("devstat.ini",
                      "[DataregisFiscal4]\r\nTerminalAberto=0\r\nGrandeTotalInicial=555.55\r\n"
                      "NOrdemInicial=42\r\nAbertura=010126\r\n");
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  const std::string day = devstat();
  EXPECT_NE(day.find("TerminalAberto=1"), std::string::npos) << day;
  EXPECT_NE(day.find("GrandeTotalInicial=555.55"), std::string::npos) << day;
  EXPECT_NE(day.find("NOrdemInicial=42"), std::string::npos) << day;
}

// The day state Estado goes by is the file's at the opening: a report left
// open (state letter 'R') is an open day while TerminalAberto is 1.
TEST_F(OpeningTest, EstadoGoesByTheDayFileReadAtTheOpening) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  // The module loads with the day marked closed; another program marks it
  // open after the load.
  checkout->writeFile("devstat.ini", "[DataregisFiscal4]\r\nTerminalAberto=0\r\n");
  reload();
  checkout->writeFile("devstat.ini", "[DataregisFiscal4]\r\nTerminalAberto=1\r\n");
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_LeituraX, 1), 0) << errorText();
  ASSERT_EQ(simulator.state(), 'R');
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
}

// An amount is right-aligned in 12 columns, then laid into the 40-column
// line as a text is.
TEST_F(DataregisTest, AmountLineIsTwelveColumnsWide) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  const double amount = 1234.5;
  ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0) << errorText();
  const auto lines = simulator.printed();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::string("    1.234,50") + std::string(28, ' '));
}

}  // namespace
}  // namespace dataregisdrv
