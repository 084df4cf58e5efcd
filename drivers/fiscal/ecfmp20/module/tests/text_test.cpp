// Texts and amounts on a non-fiscal receipt, and daylight saving, through
// DriverProc against the simulator's MP-20 dialect.
#include <string>
#include <vector>

#include "mp20_fixture.h"

namespace mp20drv {
namespace {

class TextTest : public Mp20Test {
 protected:
  TextTest() : Mp20Test(NamedFormsPrinter()) {}
  std::string devstatIni() const override { return OpenDayState(); }
  void SetUp() override {
    Mp20Test::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
  // The lines printed since `from`.
  std::vector<std::string> printedSince(std::size_t from) const {
    const auto& all = simulator.printed();
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
  }
  void openReceipt() {
    ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText() << journal();
  }
};

TEST_F(TextTest, TextsAndAmountsInTheirPlaces) {
  const double amount = 1234.5;
  struct Case {
    std::uint32_t message;
    DRVPARAM p1;
    std::uint32_t flags;
    std::vector<std::string> lines;
  } cases[] = {
      {DrvFISCAL_ImprimeTexto, param("VIA DO CLIENTE"), IMP_FIMLINHA, {"VIA DO CLIENTE"}},
      {DrvFISCAL_ImprimeTexto,
       param("DIREITA"),
       IMP_DIREITA | IMP_FIMLINHA,
       {std::string(41, ' ') + "DIREITA"}},
      {DrvFISCAL_ImprimeTexto,
       param("MEIO"),
       IMP_CENTRALIZA | IMP_FIMLINHA,
       {std::string(22, ' ') + "MEIO"}},
      {DrvFISCAL_ImprimeTexto, param("TITULO"), IMP_TRACO | IMP_FIMLINHA, {"TITULO", "------"}},
      // Texts gather until a line ends.
      {DrvFISCAL_ImprimeTexto, param("A"), 0, {}},
      {DrvFISCAL_ImprimeTexto, param("B"), IMP_FIMLINHA, {"AB"}},
      // An amount right-aligned in its 13 columns, then placed on the line.
      {DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA, {"     1.234,50"}},
      {DrvFISCAL_ImprimeValor,
       param(&amount),
       IMP_DIREITA | IMP_FIMLINHA,
       {std::string(40, ' ') + "1.234,50"}},
  };
  openReceipt();
  for (const Case& c : cases) {
    const std::size_t before = simulator.printed().size();
    EXPECT_EQ(send(c.message, c.p1, c.flags), 0) << errorText();
    EXPECT_EQ(printedSince(before), c.lines) << c.flags;
  }
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
}

// Outside a receipt nothing is sent; an amount that is not there fails.
// In a receipt: the pending text ends its line, then n - 1 empty lines;
// kind 2 feeds nothing.
TEST_F(TextTest, LineFeeds) {
  openReceipt();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("ABC"), 0), 0) << errorText();
  const std::size_t before = simulator.printed().size();
  EXPECT_EQ(send(DrvFISCAL_AvancaLinhas, 3), 0);
  const auto lines = printedSince(before);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ABC");
  EXPECT_EQ(send(DrvFISCAL_AvancaLinhas, 3 | 2u << 16), 0);
  EXPECT_EQ(simulator.printed().size(), before + 3);
}

TEST_F(TextTest, NothingOutsideAReceipt) {
  const double amount = 1.5;
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("NADA"), IMP_FIMLINHA), 0);
  EXPECT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0);
  EXPECT_EQ(simulator.requests().size(), before);
  openReceipt();
  EXPECT_EQ(send(DrvFISCAL_ImprimeValor, 0, IMP_FIMLINHA), DRVRET_PARAMETRO);
}

// A line the printer refuses fails the message.
TEST_F(TextTest, RefusedLineFails) {
  openReceipt();
  const double amount = 2.0;
  for (const std::uint32_t message : {DrvFISCAL_ImprimeTexto, DrvFISCAL_ImprimeValor}) {
    simulator.inject({sim::FaultKind::kRefused, 20, 1, 1, 30});
    const DRVPARAM p1 = message == DrvFISCAL_ImprimeTexto ? param("X") : param(&amount);
    EXPECT_EQ(send(message, p1, IMP_FIMLINHA), DRVRET_ERRO) << message;
    // Not executed, no error bit of its own: the whole text.
    EXPECT_EQ(errorText(), "Erro MP-20: 00/01: Erro Indeterminado");
  }
}

class DaylightTest : public Mp20Test {
 protected:
  std::int32_t daylight(DRVPARAM mode) { return send(DrvFISCAL_HorarioVerao, mode); }
};

TEST_F(DaylightTest, AsksAndSwitches) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(daylight(0), 1) << "the day is closed";
  EXPECT_EQ(daylight(1), 3);
  EXPECT_EQ(daylight(2), 0);
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(daylight(1), 2);
  EXPECT_EQ(daylight(2), 0);
  EXPECT_FALSE(simulator.daylight());
  EXPECT_EQ(daylight(1), 3);
  EXPECT_EQ(daylight(3), DRVRET_ERRO);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_EQ(daylight(0), 0) << "the day is open";
}

TEST_F(DaylightTest, FailuresAnswerMinusOne) {
  ASSERT_EQ(abre(), 0) << errorText();
  struct Case {
    DRVPARAM mode;
    sim::FaultKind kind;
    int command;
  } cases[] = {
      {1, sim::FaultKind::kSilence, 35}, {1, sim::FaultKind::kShortAnswer, 35},
      {2, sim::FaultKind::kRefused, 18}, {2, sim::FaultKind::kSilence, 18},
      {2, sim::FaultKind::kNak, 18},
  };
  for (const Case& c : cases) {
    simulator.inject({c.kind, c.command, 1, 3, 1});
    EXPECT_EQ(daylight(c.mode), DRVRET_ERRO) << c.mode << " " << static_cast<int>(c.kind);
    simulator.clearFaults();
    clock.advance(1000);
  }
  EXPECT_FALSE(simulator.daylight());
  EXPECT_EQ(simulator.journalCount("HORARIO VERAO"), 0u);
}

// The switch goes back and forth: one whose answer was lost is not sent
// again by the host's retry when the printer shows it done.
TEST_F(DaylightTest, SwitchWhoseAnswerWasLostIsConfirmed) {
  ASSERT_EQ(abre(), 0) << errorText();
  for (const auto kind : {sim::FaultKind::kAnswerLost, sim::FaultKind::kStatusLost}) {
    const bool before = simulator.daylight();
    simulator.inject({kind, 18});
    EXPECT_EQ(daylight(2), 0) << errorText();
    simulator.clearFaults();
    EXPECT_NE(simulator.daylight(), before);
  }
  EXPECT_EQ(simulator.journalCount("HORARIO VERAO"), 2u);
}

}  // namespace
}  // namespace mp20drv
