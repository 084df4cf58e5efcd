// The driver's answers when the printer refuses, loses an answer or is
// handed values that do not fit.
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

class SwedaFaultTest : public SwedaTest {
 protected:
  void openCoupon() {
    openDay();
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  }
  std::size_t requests(const std::string& command) const {
    std::size_t n = 0;
    for (const auto& r : simulator.received())
      if (r.compare(0, 2, command) == 0) ++n;
    return n;
  }
};

// A day without sales: the grand totals cannot tell whether the reduction
// ran, only the reduction counter can.
class ReductionTest : public SwedaFaultTest {
 protected:
  void reduceWith(sim::FaultKind kind, std::int32_t result, bool reduced) {
    openDay();
    simulator.inject({kind, 14, 1, 1, "ERRO-IMPRESSORA OCUPADA"});
    EXPECT_EQ(send(DrvFISCAL_ReducaoZ, 0), result) << errorText();
    EXPECT_EQ(simulator.value("CRZ"), reduced ? 1 : 0);
    EXPECT_EQ(dayOpenInDevstat(), !reduced) << devstat();
  }
};

TEST_F(ReductionTest, ARefusedReductionIsNotDone) {
  reduceWith(sim::FaultKind::kRefuse, DRVRET_ERRO, false);
}

TEST_F(ReductionTest, AReductionThatNeverRanIsNotDone) {
  reduceWith(sim::FaultKind::kSilent, DRVRET_NAOPRONTO, false);
}

TEST_F(ReductionTest, AReductionWhoseAnswerWasLostIsDone) {
  reduceWith(sim::FaultKind::kAnswerLost, 0, true);
}

TEST_F(SwedaFaultTest, AnItemFieldThatDoesNotFitIsRefusedBeforeAnyIo) {
  openCoupon();
  const HostItem items[] = {
      HostItem("X", "12345678901234", 1, 1.00, '1'),  // 14 digits
      HostItem("X", "12A", 1, 1.00, '1'),             // not a number
      HostItem("X", "1", 10000, 1.00, '1'),           // quantity
      HostItem("X", "1", 1, 10000000.00, '1'),        // unit price
      HostItem("X", "1", 9999, 9999999.00, '1'),      // item total
      HostItem("X", "1", -1, 1.00, '1'),
  };
  const auto before = simulator.received().size();
  for (const auto& item : items) EXPECT_EQ(sell(item), DRVRET_PARAMETRO);
  EXPECT_EQ(simulator.received().size(), before);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
}

TEST_F(SwedaFaultTest, ALongDescriptionIsCutBeforeTheTaxCode) {
  openCoupon();
  ASSERT_EQ(sell(HostItem(std::string(60, 'D'), "1", 1, 1.00, 'F')), 0) << errorText();
  const std::string& last = simulator.received().back();
  ASSERT_EQ(last.substr(0, 2), "01");
  EXPECT_EQ(last.size(), 2u + 68u);
  EXPECT_EQ(last.substr(2 + 41), std::string(24, 'D') + "F  ");
}

TEST_F(SwedaFaultTest, AnItemIsCountedOnlyWhenThePrinterTookIt) {
  openCoupon();
  simulator.inject({sim::FaultKind::kRefuse, 1, 1, 3, "ERRO-ALIQUOTA INVALIDA"});
  EXPECT_EQ(sell(HostItem("ARROZ", "1", 1, 1.00, '1')), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Sweda: ERRO-ALIQUOTA INVALIDA");
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 1.00, '1')), 0);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 1);
}

TEST_F(SwedaFaultTest, ARetriedCloseDoesNotRepeatDiscountOrPayments) {
  openCoupon();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0);
  simulator.inject({sim::FaultKind::kRefuse, 12, 1, 3, "ERRO-IMPRESSORA OCUPADA"});
  const HostSale sale(9.00, 1.00, {{0, 0, "DINHEIRO", 5.00}, {1, 0, "CHEQUE", 4.00}});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kPayment), 2u);
  EXPECT_EQ(simulator.count(Kind::kDiscount), 1u);
  EXPECT_EQ(simulator.value("GT"), 900);
}

TEST_F(SwedaFaultTest, AnItemWhoseAnswerWasLostIsSoldOnce) {
  openCoupon();
  simulator.inject({sim::FaultKind::kAnswerLost, 1, 1});
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 1.00, '1')), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kItem), 1u);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 1);
}

// The cancel ran but its answer was lost, so the count the driver kept is
// one behind the printer's. The next item is refused ("CUPOM NAO ABERTO")
// and that answer is cut: the printer's count, read after it, must not be
// taken for the item's.
TEST_F(SwedaFaultTest, ARefusedItemAfterALostCancelIsNotTakenForSold) {
  openCoupon();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, 'F')), 0) << errorText();
  simulator.inject({sim::FaultKind::kAnswerLost, 5, static_cast<unsigned>(requests("05") + 1)});
  double value = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&value)), DRVRET_ERRO);
  ASSERT_FALSE(simulator.documentOpen());

  sim::Fault cut{sim::FaultKind::kCut, 1, static_cast<unsigned>(requests("01") + 1)};
  cut.keep = 12;  // ".-0000ERRO-C"
  simulator.inject(cut);
  EXPECT_EQ(sell(HostItem("FEIJAO", "2", 1, 5.00, 'F')), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Sweda: ERRO-CUPOM NAO ABERTO");
  EXPECT_EQ(simulator.count(Kind::kItem), 1u);
}

TEST_F(SwedaFaultTest, ACouponWhoseOpeningAnswerWasLostIsOpenedOnce) {
  openDay();
  simulator.inject({sim::FaultKind::kAnswerLost, 17, 1});
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  EXPECT_EQ(requests("17"), 1u);
}

// Without the full status the cancel is not sent and the host hears of it.
TEST_F(SwedaFaultTest, ACancelWithoutThePrintersStateSendsNothing) {
  openCoupon();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, 'F')), 0) << errorText();
  simulator.inject({sim::FaultKind::kSilent, 28, static_cast<unsigned>(requests("28") + 1), 100});
  double value = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&value)), DRVRET_ERRO);
  EXPECT_EQ(requests("05"), 0u);
  EXPECT_EQ(value, 0);
  simulator.clearFaults();
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&value)), 0) << errorText();
  EXPECT_DOUBLE_EQ(value, 10.00);
}

// Each opening by the host takes the settings as the file holds them now.
TEST_F(SwedaFaultTest, TheHostsOpeningReadsTheSettingsAgain) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_GE(send(DrvFISCAL_Gaveta, 1), 0);
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  checkout->writeFile("korvanix.ini",
                      "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=0\r\n");
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), DRVRET_ERRO);
}

TEST_F(SwedaFaultTest, AReadingWhenReadyAnswersTheReadingsFailure) {
  openDay();
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kRefuse, 13, 1, 1, "ERRO-IMPRESSORA OCUPADA"});
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), DRVRET_ERRO);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), 0);
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), 2u);  // the day's and this one
}

TEST_F(SwedaFaultTest, ANewRateTakesTheFirstFreeSlotOfTheTableAsThePrinterHasIt) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 2500), 1) << errorText();
  EXPECT_EQ(simulator.received().back().substr(0, 2), "29");
  EXPECT_EQ(requests("33"), 1u);
  double rate = 0;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 4, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 25.00);
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 18.00);
}

TEST_F(SwedaFaultTest, NoRateIsProgrammedWhenTheTableCannotBeRead) {
  ASSERT_EQ(abre(), 0) << errorText();
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kRefuse, 29, 1, 1, "ERRO-IMPRESSORA OCUPADA"});
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 2500), DRVRET_ERRO);
  EXPECT_EQ(requests("33"), 0u);
}

TEST_F(SwedaFaultTest, AReceiptAmountWithoutARecordIsRefused) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_ValorRecebimento, 0), DRVRET_PARAMETRO);
  unsigned char record[101] = {};
  std::memset(record + 60, 'A', 41);  // no NUL within the record
  EXPECT_EQ(send(DrvFISCAL_ValorRecebimento, param(record)), 0);
}

TEST_F(SwedaFaultTest, TheErrorTextIsCutToTheCallersSize) {
  openCoupon();
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kRefuse, 1, 1, 3, "ERRO-ALIQUOTA INVALIDA"});
  ASSERT_EQ(sell(HostItem("X", "1", 1, 1.00, '1')), DRVRET_ERRO);
  struct Case {
    std::uint16_t size;
    const char* text;
  };
  // The buffer holds the size plus the NUL; this driver's text takes at
  // most size - 1 characters.
  const Case cases[] = {{1, ""}, {10, "Erro Swed"}, {200, "Erro Sweda: ERRO-ALIQUOTA INVALIDA"}};
  for (const auto& c : cases) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer), c.size),
              static_cast<std::int32_t>(std::strlen(c.text)));
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(buffer[std::strlen(c.text) + 1], '#') << "size " << c.size;
  }
  char none[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(none), 0), 0);
  EXPECT_EQ(std::string(none, 2), std::string("\0#", 2)) << "size 0: the NUL alone";
}

// The printer's count wraps from 9999 to 0 on the command whose answer is
// lost: the item and the payment are still taken once.
TEST_F(SwedaFaultTest, LostAnswersAtTheCountersWrapSellAndPayOnce) {
  openCoupon();
  simulator.setSequence(9998);
  ASSERT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);  // its answer carries 9999
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kAnswerLost, 1, 1});
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, 'F')), 0) << errorText();
  EXPECT_EQ(simulator.sequence(), 0);
  EXPECT_EQ(simulator.count(Kind::kItem), 1u);
  // The close reads the full status first: its answer carries 9999.
  simulator.setSequence(9998);
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kAnswerLost, 10, 1});
  ASSERT_EQ(close(HostSale(2.00, 0, {{0, 0, "", 2.00}})), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kPayment), 1u);
  EXPECT_EQ(simulator.value("GT"), 200);
}

// A coupon paid and closed with a receipt linked to it, the receipt open.
class LinkedReceiptFaultTest : public SwedaFaultTest {
 protected:
  void payLinked() {
    openCoupon();
    ASSERT_EQ(sell(HostItem("X", "1", 1, 3.00, 'F')), 0) << errorText();
    HostSale sale(3.00, 0, {{2, 0, "CARTAO", 3.00}});
    sale.header().Vinculado = 1;
    ASSERT_EQ(close(sale), 0) << errorText();
  }
};

TEST_F(LinkedReceiptFaultTest, AReceiptWhoseEndWasNotAnsweredIsEndedOnce) {
  payLinked();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  ASSERT_EQ(printText("COMPROVANTE"), 0);
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kAnswerLost, 12, 1});
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  // The host's retry after a failure it was not told of either.
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kDocument, "N.FISCAL"), 1u);
  EXPECT_EQ(simulator.count(Kind::kLine, "080 "), 0u);  // no blank line for nothing pending
}

TEST_F(LinkedReceiptFaultTest, ARefusedEndOfAnOpenReceiptIsAFailure) {
  payLinked();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kRefuse, 12, 1, 1, "ERRO-IMPRESSORA OCUPADA"});
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Sweda: ERRO-IMPRESSORA OCUPADA");
  EXPECT_TRUE(simulator.documentOpen());
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
}

TEST_F(LinkedReceiptFaultTest, ALostAnswerToTheReceiptsHeadingKeepsTheReceipt) {
  payLinked();
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kAnswerLost, 9, 1});
  EXPECT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  EXPECT_TRUE(simulator.documentOpen());
  EXPECT_EQ(requests("13"), 1u);  // only the day's reading
  EXPECT_EQ(simulator.count(Kind::kLine, "|0|041|24 1"), 1u);
}

}  // namespace
}  // namespace swedadrv
