// Whole fiscal days through DriverProc against the simulated printer.
#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

class DayTest : public Pos4000Test {
 protected:
  void openDay() {
    ASSERT_EQ(abre(), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
    ASSERT_TRUE(simulator.dayOpen());
  }
};

TEST_F(DayTest, NormalDay) {
  openDay();
  EXPECT_TRUE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);

  // A coupon with an item discount, a cancelled item, a subtotal discount
  // and two payments.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  ASSERT_EQ(sell(HostItem("ARROZ 5KG", "123", 2, 10.00, '1')), 0) << errorText();
  ASSERT_EQ(sell(HostItem("FEIJAO", "456", 1, 8.50, '2', 0.50)), 0) << errorText();
  ASSERT_EQ(sell(HostItem("REFRIGERANTE", "789", 1, 5.00, 'F')), 0) << errorText();
  double cancelled = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 5.00);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 3);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 28.00);
  const HostSale sale(27.00, 1.00, {{1, 0, "DINHEIRO", 20.00}, {2, 0, "CHEQUE", 7.00}},
                      {"OBRIGADO PELA PREFERENCIA"});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.docState(), sim::kDocNone);
  EXPECT_EQ(printedWith("OBRIGADO"), 1u);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);

  // The card receipt linked to that coupon.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE DE CARTAO"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(printedWith("COMPROVANTE DE CARTAO"), 1u);
  EXPECT_EQ(simulator.docState(), sim::kDocNone);

  // The cheque of that coupon's second payment, filled in by the printer.
  FISCAL_CHEQUE cheque{};
  cheque.Banco = 341;
  cheque.Valor = 7.00;
  std::strcpy(cheque.Favorecido, "SUPERMERCADO BOM PRECO");
  std::strcpy(cheque.Cidade, "SAO PAULO");
  cheque.Dia = 17;
  cheque.Mes = 12;
  cheque.Ano = 2026;
  // The host's layout: the fields' rows and columns, the right edge at 19.
  const std::uint8_t layout[24] = {30, 120, 20, 10, 15, 50,  10, 60,  5, 70,
                                   0,  80,  0,  90, 0,  100, 0,  110, 0, 160};
  std::memcpy(cheque.Layout, layout, sizeof layout);
  simulator.insertDocument(true);
  ASSERT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), DRVRET_NAOPRONTO)
      << "a three-station printer prints the cheque at once";
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  EXPECT_EQ(printedWith("CHEQUE 7,00 SUPERMERCADO BOM PRECO SAO PAULO 17122026"), 1u);
  // The printer's layout: rows as distances from the row before (at most
  // 35), columns as distances from the right edge (at most 149).
  const std::vector<std::uint8_t> printerLayout = {8,  30, 40, 10, 149, 5,  110, 5,  100, 5,
                                                   90, 80, 70, 60, 2,   50, 2,   50, 4,   4,
                                                   4,  4,  4,  4,  4,   4,  2,   4,  4};
  ASSERT_EQ(simulator.commandsRun().back().command, 104);
  const auto& chequeData = simulator.commandsRun().back().data;
  ASSERT_GE(chequeData.size(), printerLayout.size());
  EXPECT_EQ(std::vector<std::uint8_t>(chequeData.begin(), chequeData.begin() + 29), printerLayout);
  EXPECT_EQ(send(DrvFISCAL_ExpulsaDocumento), 0) << "the cheque is released";
  EXPECT_FALSE(simulator.documentInserted());

  // A second coupon, cancelled whole.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("PAO", "1", 3, 0.50, '1')), 0);
  double coupon = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&coupon)), 0) << errorText();
  EXPECT_DOUBLE_EQ(coupon, 1.50);

  ASSERT_EQ(send(DrvFISCAL_LeituraX, 0), 0) << errorText();
  EXPECT_EQ(simulator.timesRun(160), 1u);

  EXPECT_EQ(simulator.timesRun(193), 4u);
  EXPECT_EQ(simulator.timesRun(185), 2u);
  EXPECT_EQ(simulator.timesRun(142), 1u);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT) * 100, static_cast<double>(simulator.value("GT")));

  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_FALSE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_EQ(host->idleCallsOutsideMessages(), 0u);
}

// The identification document names the host's supervisor until the next
// opening, which starts over with supervisor 1.
TEST_F(DayTest, EveryOpeningStartsOverWithSupervisor1) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_Supervisor, param("77"), param("ANA LUCIA")), 0);
  const auto identification = [this] {
    double out = -1;
    EXPECT_EQ(send(DrvFISCAL_ImprimeIdentificacao, param(&out)), 0) << errorText();
    for (auto run = simulator.commandsRun().rbegin(); run != simulator.commandsRun().rend();
         ++run) {
      if (run->command == 155) return std::string(run->data.begin(), run->data.end());
    }
    return std::string("<none>");
  };
  EXPECT_NE(identification().find("Super.:77-ANA"), std::string::npos);
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_NE(identification().find("Super.:1-ANA"), std::string::npos);
}

TEST_F(DayTest, DayResumedAfterTheModuleIsLoadedAgain) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("LEITE", "22", 1, 4.00, '1')), 0);
  ASSERT_EQ(close(HostSale(4.00, 0, {{1, 0, "DINHEIRO", 4.00}})), 0) << errorText();

  reload();
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_EQ(send(DrvFISCAL_AbreCaixa, 0), DRVRET_BLOQUEADO);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("LEITE", "22", 1, 4.00, '1')), 0);
  ASSERT_EQ(close(HostSale(4.00, 0, {{1, 0, "DINHEIRO", 4.00}})), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_FALSE(dayOpenInDevstat());
  EXPECT_EQ(simulator.timesRun(198), 1u);
}

TEST_F(DayTest, DayAcrossMidnight) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("CAFE", "5", 1, 12.00, '1')), 0);
  // The coupon goes on past midnight; the day's reduction is not due yet.
  clock.setWall({2026, 12, 18, 0, 30, 0, 0, 5});
  ASSERT_EQ(sell(HostItem("ACUCAR", "6", 1, 3.00, '1')), 0) << errorText();
  ASSERT_EQ(close(HostSale(15.00, 0, {{1, 0, "DINHEIRO", 15.00}})), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  // From two o'clock the printer wants the reduction of the day before.
  clock.setWall({2026, 12, 18, 2, 30, 0, 0, 5});
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 2);
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_FALSE(dayOpenInDevstat());
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  // The next day opens.
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  EXPECT_TRUE(dayOpenInDevstat());
}

}  // namespace
}  // namespace pos4000drv
