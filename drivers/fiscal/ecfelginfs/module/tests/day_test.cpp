// A whole fiscal day through DriverProc against the simulated Mecaf.
#include <cstring>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

class DayTest : public ElginTest {};

TEST_F(DayTest, WholeDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);

  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_TRUE(simulator.dayOpen());
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=1"), std::string::npos);
  EXPECT_NE(devstat().find("NReducoes=4"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  ASSERT_EQ(send(DrvFISCAL_Operador, param("12"), param("MARIA")), 0);

  // A coupon: CPF, a long and a short description, a discount on an item,
  // one item cancelled, a coupon discount and two payments.
  const std::string cpf = "12345678909";
  FISCAL_CUPOM coupon{nullptr, nullptr, cpf.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  HostItem rice("ARROZ TIPO 1 PACOTE 5 KG", "7891000100103", 2, 5.50, '0');
  HostItem beans("FEIJAO", "123", 1.5, 8.00, '2', 0.5);
  HostItem soap("SABAO", "55", 1, 3.00, 'F');
  rice.record.QuantidadeComSinal = 1;
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(beans), 0) << errorText();
  ASSERT_EQ(sell(soap), 0) << errorText();
  double cancelled = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0);
  EXPECT_DOUBLE_EQ(cancelled, 3.00);
  const auto items = requestsOf(11);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0],
            "00200000000000550T00&000000000000000UN7891000100103"
            "1ARROZ TIPO 1 PACOTE 5 KG              ");
  EXPECT_EQ(items[1],
            "-00150000000000800T01&000000000000075UN          123"
            "0FEIJAO              ");
  EXPECT_EQ(items[2].substr(18, 3), "F00");
  EXPECT_EQ(simulator.discounts(), 75);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 11.00 + 11.25);

  HostSale sale(22.25, 0.25, {{1, 0, "", 10.00}, {2, 0, "", 12.00}}, {"OBRIGADO", "VOLTE SEMPRE"});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_FALSE(simulator.couponOpen());
  EXPECT_EQ(simulator.journalCount("PAGTO B 1000"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO C 1200"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_EQ(printedWith("CNPJ/CPF: 123.456.789-09"), 1u);
  EXPECT_EQ(printedWith("VOLTE SEMPRE"), 1u);
  EXPECT_EQ(printedWith("Korvanix (OPR: 12 MARIA)"), 1u);

  // The card receipt linked to that coupon.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  EXPECT_TRUE(simulator.nonFiscalOpen());
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE CART\xC3O"), IMP_FIMLINHA), 0);
  const double amount = 10.0;
  ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_FALSE(simulator.nonFiscalOpen());
  EXPECT_EQ(printedWith("COMPROVANTE CARTAO"), 1u);
  EXPECT_EQ(simulator.journalCount("VINCULADO"), 1u);

  // A coupon cancelled whole.
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(soap), 0);
  double refunded = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&refunded)), 0) << errorText();
  EXPECT_DOUBLE_EQ(refunded, 3.00);
  EXPECT_FALSE(simulator.couponOpen());

  // A management report kept open after a reading X.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  EXPECT_TRUE(simulator.nonFiscalOpen());
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("RELATORIO"), IMP_FIMLINHA | IMP_CENTRALIZA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);

  // Drawer, registers, rates, clock.
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  EXPECT_EQ(simulator.journalCount("GAVETA"), 2u);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COO), simulator.coo());
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_CRZ), simulator.crz());
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), simulator.grandTotal() / 100.0);
  char serial[32] = {};
  readRegister(TIPOREG_NUMSERIE, serial);
  EXPECT_STREQ(serial, "MC3002000417");
  // Index i reads the printer's slot i - 1; index 1 (the ISS slot 0) reads 0.
  double rate = -1;
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 2, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 12.0);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 4, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 25.0);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 0.0);
  rate = -1;
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 16, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 0.0);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 21, param(&rate)), DRVRET_PARAMETRO);
  REGTEMPO now{};
  EXPECT_EQ(send(DrvFISCAL_LeDataHora, param(&now)), 1);
  const auto wall = clock.wall();
  EXPECT_EQ(now.date.year, wall.year);
  EXPECT_EQ(now.date.month, wall.month);
  EXPECT_EQ(now.date.day, wall.day);

  // Fiscal memory reading and the reduction.
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("20260101"), param("20261231")), 0);
  EXPECT_EQ(requestsOf(17).back(), "010126311226");
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
}

TEST_F(DayTest, ErrorTextNamesThePrinterError) {
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kError, 10, 1, 1, 28});
  EXPECT_EQ(openCoupon(), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Procomp 28: Reducao Z Obrigatoria");
}

TEST_F(DayTest, FechaCupomWithoutItemsIsBlockedWithoutIo) {
  ASSERT_EQ(abre(), 0);
  const auto before = simulator.requests().size();
  HostSale sale(0, 0, {{1, 0, "", 1.00}});
  EXPECT_EQ(close(sale), DRVRET_BLOQUEADO);
  EXPECT_EQ(simulator.requests().size(), before);
}

TEST_F(DayTest, CancelaItemWithoutItemsFails) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_CancelaItem), DRVRET_ERRO);
}

TEST_F(DayTest, NamePaymentNullSendsTroco) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, 0), 1);
  EXPECT_EQ(requestsOf(29).back(), "00TROCO           ");
}

// A reduction made elsewhere closes the day the driver holds open.
TEST_F(DayTest, DayClosedByAReductionElsewhere) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  simulator.reduceElsewhere();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
}

TEST_F(DayTest, DaylightSavingSwitches) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 2);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 1);
}

}  // namespace
}  // namespace elgindrv
