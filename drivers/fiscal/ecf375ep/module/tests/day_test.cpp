// Whole fiscal days through DriverProc against the simulated printer.
#include "dataregis_fixture.h"

namespace dataregisdrv {
namespace {

// Drives the driver with host messages and compares what it returns with the simulated printer's
// journal, registers and received frames. One scenario runs a day from opening to reduction, the
// next reloads the module in the middle of a coupon, and the last tries limits and less common
// messages. Their steps build on each other: item counts, totals and the day's gross sales depend
// on everything sold before them, so a changed price or quantity must be followed through to the
// later checks.
TEST_F(DataregisTest, AWholeFiscalDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  EXPECT_TRUE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);

  // A coupon with EAN items, both cancellations, a subtotal discount and
  // two payments.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  // The EAN is given after construction, so bind() comes after it and before the sale. The journal
  // check further down expects 7891234567895 and not the code 123.
  HostItem rice("ARROZ 5KG", "123", 2, 10.00, '1');
  rice.ean = "7891234567895";
  rice.bind();
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(HostItem("FEIJAO", "456", 1, 8.50, '2', 0.50)), 0) << errorText();
  HostItem soda("REFRIGERANTE", "789", 1, 5.00, 'F');
  ASSERT_EQ(sell(soda), 0) << errorText();
  double cancelled = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 5.00);
  const HostItem milk("LEITE", "55", 3, 4.00, 'I');
  ASSERT_EQ(sell(milk), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&milk.record)), 0) << errorText();
  // Cancelled items keep their place in the count, so four sales give 4. The total leaves them
  // out: 2 x 10.00 + (8.50 - 0.50) = 28.00, without the 5.00 and the 3 x 4.00.
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 4);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 28.00);
  // The total of 28.00 less the 1.00 discount is 27.00, which the payments of 20.00 and 7.00 cover
  // exactly. The simulator holds the discount in cents, hence 100 below.
  const HostSale sale(27.00, 1.00, {{1, 0, "DINHEIRO", 20.00}, {2, 0, "CHEQUE", 7.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.state(), 'O');
  EXPECT_EQ(simulator.count(Kind::kItem), 4u);
  EXPECT_EQ(simulator.count(Kind::kItemCancelled), 2u);
  EXPECT_EQ(simulator.count(Kind::kPayment), 2u);
  EXPECT_EQ(simulator.count(Kind::kItem, "7891234567895 ARROZ"), 1u) << "sold by its EAN";
  EXPECT_EQ(simulator.value("DESCONTO"), 100);

  // The card receipt linked to that coupon.
  HostSale linked(10.00, 0, {{3, 0, "CARTAO", 10.00}});
  // Vinculado has to be set before the close, because the linked receipt is opened right after
  // this coupon. Its one item, 5 x 2.00, equals the card payment of 10.00.
  linked.header().Vinculado = 1;
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("PAO", "1", 5, 2.00, '1')), 0);
  ASSERT_EQ(close(linked), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE DE CARTAO"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kLine, "COMPROVANTE DE CARTAO"), 1u);
  EXPECT_EQ(simulator.state(), 'O');

  // A cheque filled in by the printer.
  FISCAL_CHEQUE cheque{};
  cheque.Valor = 7.00;
  std::strcpy(cheque.Favorecido, "SUPERMERCADO BOM PRECO");
  std::strcpy(cheque.Cidade, "SAO PAULO");
  std::strcpy(cheque.MoedaSingular, "real");
  std::strcpy(cheque.MoedaPlural, "reais");
  cheque.Dia = 17;
  cheque.Mes = 12;
  cheque.Ano = 2026;
  // Twenty values are given, the last of them 160 at index 19; entries 20 to 23 are zero by
  // initialisation, and all 24 bytes are copied.
  const std::uint8_t layout[24] = {65, 20, 40, 60, 30, 10, 20, 50, 14, 90,
                                   0,  0,  0,  0,  0,  0,  0,  0,  0,  160};
  std::memcpy(cheque.Layout, layout, sizeof layout);
  // DRVRET_NAOPRONTO is the expected answer here, not a failure: the cheque is prepared, and the
  // print request that follows succeeds.
  ASSERT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), DRVRET_NAOPRONTO) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  // The first 35 characters are the letter, twenty digits that come from the layout, and the
  // amount as 14 digits of cents: 7.00 becomes 700.
  EXPECT_EQ(simulator.lastCheque().substr(0, 35),
            "A03131532200825272846"
            "00000000000700");
  // Compares from character 105 to the end of the frame, so nothing may follow the date. Day 17,
  // month 12 and year 2026 are sent as two digits each.
  EXPECT_EQ(simulator.lastCheque().substr(35 + 50 + 20), "171226");
  EXPECT_EQ(send(DrvFISCAL_ExpulsaDocumento), 0);

  // A third coupon, cancelled whole.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("BOLO", "9", 1, 12.00, '1')), 0);
  double amount = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&amount)), 0) << errorText();
  EXPECT_DOUBLE_EQ(amount, 12.00);
  EXPECT_EQ(simulator.count(Kind::kDocument, "CUPOM CANCELADO"), 1u);

  // Registers, rates, the drawer, readings and the reduction.
  double rate = 0;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 2, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 12.00);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 11, param(&rate)), DRVRET_PARAMETRO);
  // Every sale counts, cancelled or not: 45 + 10 + 12.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), 67.00);
  EXPECT_EQ(readRegister(TIPOREG_COO), static_cast<double>(simulator.value("COO")));
  // Argument 0 opens the drawer and 1 only asks for its state: 1 while it is open, 0 once the
  // simulator has closed it.
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  EXPECT_TRUE(simulator.drawerOpen());
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 1);
  simulator.closeDrawer();
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 0);
  ASSERT_EQ(send(DrvFISCAL_LeituraX, 0), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_LeituraMF, param("20261201"), param("20261217")), 0) << errorText();
  // The host gives dates as year, month, day, and the frame carries them as day, month and
  // two-digit year: 20261201 becomes 011226.
  EXPECT_EQ(simulator.received().back().data, "N011226171226");
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_FALSE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_AbreCupom), DRVRET_BLOQUEADO) << "reduction already made today";
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
}

// Reloading drops whatever the module held in memory while the printer keeps its open coupon. The
// sale in progress and the 2.00 to cancel must therefore be found again after the restart, and
// cancelling the coupon must leave the day open.
TEST_F(DataregisTest, TheDayResumesAfterTheModuleIsLoadedAgain) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("PAO", "1", 1, 2.00, '1')), 0);
  reload();
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  double amount = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&amount)), 0) << errorText();
  EXPECT_DOUBLE_EQ(amount, 2.00) << "the printer's subtotal";
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_TRUE(dayOpenInDevstat());
}

TEST_F(DataregisTest, EdgeCasesOfTheMessageSet) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  // A quantity of 1000 is just over the limit of 999.999, so the driver answers with its own code
  // 401, stored in the text table as 1401, and no item reaches the journal.
  EXPECT_EQ(sell(HostItem("GRANEL", "7", 1000, 1.00, '1')), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Dataregis 401: Quantidade Maior que 999.999");
  EXPECT_EQ(simulator.count(Kind::kItem), 0u);
  ASSERT_EQ(sell(HostItem("PAO", "1", 1, 2.00, '1')), 0);
  // With SemFechamento set the close answers success but sends no payment to the printer.
  HostSale noClose(2.00, 0, {{1, 0, "DINHEIRO", 2.00}});
  noClose.header().SemFechamento = 1;
  EXPECT_EQ(close(noClose), 0);
  EXPECT_EQ(simulator.count(Kind::kPayment), 0u);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO), 0);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), DRVRET_ERRO);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  REGTEMPO now{};
  EXPECT_EQ(send(DrvFISCAL_LeDataHora, param(&now)), 1);
  EXPECT_EQ(now.date.day, 17);
  EXPECT_EQ(now.time.hour, 10);
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("2026-12-01"), param("20261217")), DRVRET_PARAMETRO)
      << "only digits go into the command";
  FISCAL_INFODRIVER info{};
  // Tamanho tells the driver the size of the structure and is filled in before the call.
  info.Tamanho = sizeof info;
  send(DrvFISCAL_InfoDriver, param(&info));
  EXPECT_STREQ(info.Modelo, "Dataregis 4");
  // EXPECT_EQ binds references to its arguments. Copying the fields to locals first avoids a
  // reference into the host's structure, which a packed layout would not allow.
  const std::uint16_t chequeKind = info.Cheque;
  const std::uint32_t capabilities = info.Capacidades;
  EXPECT_EQ(chequeKind, 3);
  EXPECT_EQ(capabilities, 0x0080410bu | CAP_GAVETA | 0x20u);
}

}  // namespace
}  // namespace dataregisdrv
