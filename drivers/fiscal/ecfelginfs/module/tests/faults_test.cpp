// The faults the driver mends: each case fails without its mend.
#include <cstring>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

class FaultsTest : public ElginTest {
 protected:
  void SetUp() override {
    ElginTest::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
  void openWithItem() {
    ASSERT_EQ(openCoupon(), 0) << errorText();
    ASSERT_EQ(sell(soap), 0) << errorText();
  }
  HostItem soap{"SABAO", "55", 1, 3.00, 'F'};
};

// Without the subtotal nothing is cancelled, and the host must hear so.
TEST_F(FaultsTest, CancelaCupomFailsWhenTheSubtotalCannotBeRead) {
  openWithItem();
  simulator.inject({sim::FaultKind::kError, 34, 1, 1, 10});
  double refunded = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&refunded)), DRVRET_ERRO);
  EXPECT_TRUE(simulator.couponOpen());
  EXPECT_EQ(simulator.timesRun(14), 0u);
  EXPECT_DOUBLE_EQ(refunded, 0);
}

// A done answer whose text starts with digits (rates, registers) leaves no
// error behind; a refusal still gives its number and text.
TEST_F(FaultsTest, ADoneAnswerLeavesNoErrorNumber) {
  double rate = -1;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 2, param(&rate)), 0);
  EXPECT_EQ(errorText(), "");
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_CRZ), simulator.crz());
  EXPECT_EQ(errorText(), "");
  simulator.inject({sim::FaultKind::kError, 34, 1, 1, 28});
  readRegister(TIPOREG_CRZ);
  EXPECT_EQ(errorText(), "Erro Procomp 28: Reducao Z Obrigatoria");
}

// Items go out one command each: the subtotal is asked for only to settle
// an answer that was lost.
TEST_F(FaultsTest, ItemsAreSoldWithoutReadingTheSubtotal) {
  openWithItem();
  HostItem rice{"ARROZ", "7", 2, 4.50, '1'};
  ASSERT_EQ(sell(rice), 0) << errorText();
  double value = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&value)), 0) << errorText();
  ASSERT_EQ(sell(rice), 0) << errorText();
  for (const auto& r : requestsOf(34)) EXPECT_NE(r, "M96");
  simulator.inject({sim::FaultKind::kAnswerLost, 11, 1, 3});
  ASSERT_EQ(sell(soap), 0) << errorText();
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 4);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 3.00 + 9.00 + 3.00);
}

// A refusal gives "Erro Procomp n: text"; numbers without a text read
// "Indeterminado"; a status character from 0x80 up is the number itself.
TEST_F(FaultsTest, RefusalTexts) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {28, "Erro Procomp 28: Reducao Z Obrigatoria"},
      {1, "Erro Procomp 1: Cabecalho Contem Caracteres Invalidos"},
      {62, "Erro Procomp 62: Comando Desabilitado"},
      {14, "Erro Procomp 14: Indeterminado"},
      {99, "Erro Procomp 99: Indeterminado"},
      {0x85, "Erro Procomp 133: Indeterminado"},
      {0xFD, "Erro Procomp 253: Erro no Sicronismo do Sequencial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    simulator.inject({sim::FaultKind::kError, 34, 1, 1, c.error});
    EXPECT_EQ(readRegister(TIPOREG_CRZ), 0);
    EXPECT_EQ(errorText(), c.text);
  }
  simulator.inject({sim::FaultKind::kSilence, 34, 1, 3});
  readRegister(TIPOREG_CRZ);
  EXPECT_EQ(errorText(), "Erro Procomp 255: Impressora Nao Responde a Comandos");
}

// The amount due is read once per close, not before every payment; a lost
// payment answer is still settled by it.
TEST_F(FaultsTest, PaymentsReadTheAmountDueOnce) {
  openWithItem();
  const auto reads = [this] {
    std::size_t n = 0;
    for (const auto& r : requestsOf(34)) n += r == "M96";
    return n;
  };
  const std::size_t before = reads();
  simulator.inject({sim::FaultKind::kAnswerLost, 7, 2, 3});
  HostSale sale(3.00, 0, {{1, 0, "", 1.00}, {2, 0, "", 1.00}, {3, 0, "", 1.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(requestsOf(7).size(), 3u);
  EXPECT_EQ(reads(), before + 2);  // once before the payments, once to settle the lost one
  EXPECT_FALSE(simulator.couponOpen());
}

// The free slot is one the printer reports free, never a guess from rates
// never read.
TEST_F(FaultsTest, DefineAliquotaReadsTheRatesBeforeTakingASlot) {
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 500), 1);
  ASSERT_EQ(requestsOf(46).size(), 1u);
  EXPECT_EQ(requestsOf(46)[0], "040500");
  const auto rates = simulator.rates();
  EXPECT_EQ(rates[1], 1200u);
  EXPECT_EQ(rates[4], 500u);
}

TEST_F(FaultsTest, DefineAliquotaFailsWhenTheRatesCannotBeRead) {
  simulator.inject({sim::FaultKind::kError, 30, 1, 1, 10});
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 500), DRVRET_ERRO);
  EXPECT_EQ(simulator.timesRun(46), 0u);
}

// A field wider than its place would shift every later field.
struct ItemCase {
  const char* name;
  const char* unit;
  const char* code;
  double quantity;
  double price;
};
class ItemFieldTest : public FaultsTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemFieldTest, RefusedBeforeAnyIo) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ITEM", GetParam().code, GetParam().quantity, GetParam().price, 'F');
  item.unit = GetParam().unit;
  item.bind();
  const auto before = simulator.requests().size();
  EXPECT_EQ(sell(item), DRVRET_PARAMETRO) << GetParam().name;
  EXPECT_EQ(simulator.requests().size(), before);
}

INSTANTIATE_TEST_SUITE_P(Fields, ItemFieldTest,
                         ::testing::Values(ItemCase{"unit", "KGS", "1", 1, 1},
                                           ItemCase{"code", "UN", "12345678901234", 1, 1},
                                           ItemCase{"quantity", "UN", "1", 1000, 1},
                                           ItemCase{"negative_quantity", "UN", "1", -1, 1},
                                           ItemCase{"price", "UN", "1", 1, 1e10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultsTest, LeituraMFTakesOnlyEightDigitDates) {
  for (const char* bad : {"2026011", "2026O101", "202601011"}) {
    EXPECT_EQ(send(DrvFISCAL_LeituraMF, param(bad), 0), DRVRET_PARAMETRO) << bad;
    EXPECT_EQ(send(DrvFISCAL_LeituraMF, 0, param(bad)), DRVRET_PARAMETRO) << bad;
  }
  EXPECT_EQ(simulator.timesRun(17), 0u);
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, 0, 0), 0);
  EXPECT_EQ(requestsOf(17).back().substr(0, 6), "010195");
}

TEST_F(FaultsTest, LeituraXSeProntoAnswersTheReadingsFailure) {
  simulator.inject({sim::FaultKind::kError, 15, 1, 1, 33});
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), DRVRET_ERRO);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), 0);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
}

// Steps and columns go into single bytes: a layout outside them is refused.
TEST_F(FaultsTest, ChequeLayoutOutsideAByteIsRefused) {
  FISCAL_CHEQUE cheque{};
  cheque.Valor = 10;
  std::strcpy(cheque.Favorecido, "FULANO");
  std::strcpy(cheque.Cidade, "SAO PAULO");
  for (int i = 0; i < 10; ++i) {
    cheque.Layout[i * 2] = static_cast<std::uint8_t>(70 - i * 2);
    cheque.Layout[i * 2 + 1] = 40;
  }
  cheque.Layout[19] = 40;
  simulator.insertCheque(true);
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("CHEQUE 1000"), 1u);

  FISCAL_CHEQUE high = cheque;
  high.Layout[0] = 0;  // the top of the cheque: 466 steps down
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque, param(&high)), DRVRET_PARAMETRO);
  FISCAL_CHEQUE left = cheque;
  left.Layout[19] = 250;  // columns before the left edge
  left.Layout[1] = 0;
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque, param(&left)), DRVRET_PARAMETRO);
  EXPECT_EQ(simulator.timesRun(2), 1u);
}

// The 293-byte block of command 02 worked out by hand: rows 74 - v, columns
// (h + 175 - H0) / 2.12 rounded, line steps of 0.15875, then value, payee
// after column 3, city, the extra flag and the date.
TEST_F(FaultsTest, ChequeBlockByteForByte) {
  FISCAL_CHEQUE cheque{};
  cheque.Valor = 10;
  std::strcpy(cheque.Favorecido, "FULANO");
  std::strcpy(cheque.Cidade, "SAO PAULO");
  cheque.Dia = 17;
  cheque.Mes = 12;
  cheque.Ano = 2026;
  for (int i = 0; i < 10; ++i) {
    cheque.Layout[i * 2] = static_cast<std::uint8_t>(70 - i * 2);  // rows 4, 6, 8, ...
    cheque.Layout[i * 2 + 1] = 40;                                 // column 7
  }
  cheque.Layout[19] = 200;
  cheque.LayoutExtra = 2;
  simulator.insertCheque(true);
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  const std::string head = {25, 7, 12, 7, 12, 7, 12, 12, 7, 1, 1, 7};
  const std::string expected = head + "00000000001000" + std::string(7, ' ') + "FULANO" +
                               std::string(67, ' ') + "SAO PAULO" + std::string(11, ' ') + "1" +
                               "171226" + std::string(160, ' ');
  ASSERT_EQ(expected.size(), 293u);
  EXPECT_EQ(requestsOf(2).back(), expected);
  ASSERT_EQ(send(DrvFISCAL_ExpulsaDocumento), 0);
  EXPECT_EQ(simulator.timesRun(4), 1u);
}

// A close that stopped half way goes on where it stopped: the totalling is
// not repeated (the printer would refuse it for good) nor is a payment.
TEST_F(FaultsTest, RetriedFechaCupomResumesWhereItStopped) {
  openWithItem();
  simulator.inject({sim::FaultKind::kSilence, 7, 2, 3});
  HostSale sale(3.00, 0, {{1, 0, "", 1.00}, {2, 0, "", 2.00}});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_TRUE(simulator.couponOpen());
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("TOTALIZA"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO B 100"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO C 200"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_EQ(simulator.timesRun(6), 1u);
}

// The printer lost the coupon (a power failure cancels it) while the host
// still counts its item: the close totals as ever and hears the refusal.
TEST_F(FaultsTest, ACloseWithNoCouponOnThePrinterTotalsAndFails) {
  openWithItem();
  simulator.inject({sim::FaultKind::kPowerLoss, sim::kAnyCommand, 1, 1, 0, 3000});
  send(DrvFISCAL_Estado);
  clock.advance(5000);
  ASSERT_FALSE(simulator.couponOpen());
  std::size_t totals = 0;
  for (const auto& r : simulator.requests()) totals += r.command == 6;
  EXPECT_EQ(close(HostSale(3.00, 0, {{1, 0, "", 3.00}})), DRVRET_NAOPRONTO);
  std::size_t after = 0;
  for (const auto& r : simulator.requests()) after += r.command == 6;
  EXPECT_EQ(after, totals + 1);
  EXPECT_EQ(simulator.journalCount("PAGTO"), 0u);
}

// The footer goes as the host wrote it: only item names and the payee pass
// the print table.
TEST_F(FaultsTest, TheFooterKeepsItsAccents) {
  openWithItem();
  ASSERT_EQ(close(HostSale(3.00, 0, {{1, 0, "", 3.00}}, {"AÇÚCAR"})), 0) << errorText();
  const auto ends = requestsOf(8);
  ASSERT_FALSE(ends.empty());
  EXPECT_NE(ends.back().find("AÇÚCAR\r\n"), std::string::npos) << ends.back();
}

class PaymentNamesTest : public FaultsTest {
 protected:
  std::string setupIni() const override {
    return "[Procomp ECF-300x]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nInicializaMod=1\r\n";
  }
};

TEST_F(PaymentNamesTest, ANameGoesAsTheHostWroteIt) {
  FISCAL_NOMEPAGAMENTO name{};
  name.Modalidade = 3;
  std::strcpy(name.Nome, "CARTÃO");
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&name)), 1);
  const auto names = requestsOf(29);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "03CARTÃO          ");
}

// The printer ran it though every answer was lost: the driver reads back
// what the printer did instead of reporting a failure the host would retry.
TEST_F(FaultsTest, LostItemAnswerIsConfirmedFromTheSubtotal) {
  ASSERT_EQ(openCoupon(), 0);
  simulator.inject({sim::FaultKind::kAnswerLost, 11, 1, 3});
  EXPECT_EQ(sell(soap), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("ITEM"), 1u);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_ITENS), 1);
}

TEST_F(FaultsTest, LostPaymentAndEndAnswersAreConfirmed) {
  openWithItem();
  simulator.inject({sim::FaultKind::kAnswerLost, 7, 1, 3});
  simulator.inject({sim::FaultKind::kAnswerLost, 8, 1, 3});
  HostSale sale(3.00, 0, {{1, 0, "", 3.00}});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_FALSE(simulator.couponOpen());
}

TEST_F(FaultsTest, LostReductionAnswerIsConfirmedFromTheCounter) {
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0);
  const auto crz = simulator.crz();
  simulator.inject({sim::FaultKind::kAnswerLost, 16, 1, 3});
  EXPECT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.crz(), crz + 1);
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
}

}  // namespace
}  // namespace elgindrv
