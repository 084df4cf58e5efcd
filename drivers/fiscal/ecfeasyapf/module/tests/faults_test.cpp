// Faults through DriverProc: lost answers confirmed through the printer's
// count of executed commands (also at its wrap), refusals, the reduction
// whose answer was lost, a retried close, the reading a printer refuses
// with its error 12.
#include <string>
#include <vector>

#include "kx/platform/serial.h"
#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

class QuattroFaults : public QuattroTest {
 protected:
  void openCoupon() {
    openDay();
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  }
};

// Every document command whose answer is lost after the printer ran it is
// answered as done and never sent again; one the printer never got is sent
// again once.
TEST_F(QuattroFaults, DocumentCommandsWithALostAnswerRunOnce) {
  struct Case {
    sim::FaultKind kind;
    int sequenceAtStart;
    unsigned requests;
  };
  const Case cases[] = {{sim::FaultKind::kAnswerLost, 100, 1},
                        {sim::FaultKind::kAnswerLost, 9998, 1},
                        {sim::FaultKind::kAnswerLost, 9999, 1},
                        {sim::FaultKind::kSilent, 100, 2},
                        {sim::FaultKind::kSilent, 9999, 2}};
  openDay();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << static_cast<int>(c.kind) << " at " << c.sequenceAtStart);
    // The coupon's opening reads the printer's count.
    simulator.setSequence(c.sequenceAtStart);
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    simulator.clearFaults();
    simulator.inject({c.kind, 1, 1, 1});
    const std::string name = "ITEM " + std::to_string(++n);
    ASSERT_EQ(sell(HostItem(name, "1", 1, 1.00, 'F')), 0) << errorText();
    EXPECT_EQ(simulator.count(Kind::kItem, name), 1u);
    std::size_t sent = 0;
    for (const auto& r : requestsOf("01"))
      if (r.find(name + " ") != std::string::npos) ++sent;
    EXPECT_EQ(sent, c.requests);
    double amount = 0;
    ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&amount)), 0) << errorText();
  }
  simulator.clearFaults();
  simulator.setSequence(9998);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("LAST", "1", 1, 5.00, 'F')), 0) << errorText();
  // The close's payment with a lost answer, at the wrap.
  simulator.inject({sim::FaultKind::kAnswerLost, 10, 1, 1});
  const HostSale sale(5.00, 0, {{0, 0, "DINHEIRO", 5.00}}, {});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kPayment), 1u);
  EXPECT_EQ(requestsOf("10").size(), 1u);
  EXPECT_FALSE(simulator.documentOpen());
}

TEST_F(QuattroFaults, ACloseRetriedAfterItsEndFailedSendsNoPaymentTwice) {
  openCoupon();
  ASSERT_EQ(sell(HostItem("ITEM", "1", 1, 10.00, 'F')), 0);
  simulator.inject({sim::FaultKind::kRefuse, 12, 1, 1, "ERRO - 0019 NAO PERMITIDO"});
  const HostSale sale(9.00, 1.00, {{0, 0, "DINHEIRO", 9.00}}, {});
  EXPECT_NE(close(sale), 0);
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kPayment), 1u);
  EXPECT_EQ(simulator.count(Kind::kDiscount), 1u);
  EXPECT_EQ(simulator.value("GT"), 900);
}

TEST_F(QuattroFaults, AReductionIsDoneOnlyWhenThePrinterRanIt) {
  struct Case {
    sim::Fault fault;
    std::int32_t result;
    bool reduced;
  };
  const Case cases[] = {
      {{sim::FaultKind::kRefuse, 14, 1, 1, "ERRO - 0044 REDUCAO"}, DRVRET_ERRO, false},
      {{sim::FaultKind::kSilent, 14, 1, 40}, DRVRET_NAOPRONTO, false},
      // A day without sales: only the reduction counter tells.
      {{sim::FaultKind::kAnswerLost, 14, 1, 1}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault.kind));
    // The printer's day stays open through the first two cases.
    if (!dayOpenInDevstat()) openDay();
    simulator.clearFaults();
    simulator.inject(c.fault);
    EXPECT_EQ(send(DrvFISCAL_ReducaoZ, 0), c.result) << errorText();
    EXPECT_EQ(simulator.dayOpen(), !c.reduced);
    EXPECT_EQ(dayOpenInDevstat(), !c.reduced) << devstat();
    EXPECT_EQ(simulator.timesRun(14), c.reduced ? 1u : 0u);
  }
}

TEST_F(QuattroFaults, AReadingRefusedWithError12IsSentAgainWithoutData) {
  openDay();
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kRefuse, 13, 1, 1, "ERRO - 0012 COMANDO"});
  ASSERT_EQ(send(DrvFISCAL_LeituraX, 0), 0) << errorText();
  EXPECT_EQ(requestsOf("13").back(), "");
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), 2u);
  // Any other refusal fails.
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kRefuse, 13, 1, 1, "ERRO - 0043 LEITURA"});
  EXPECT_EQ(send(DrvFISCAL_LeituraX, 0), DRVRET_NAOPRONTO);
  EXPECT_EQ(errorText(), "Erro : É preciso tirar leitura X");
}

// A refusal whose text carries no error number fails the command and leaves
// no text to show.
TEST_F(QuattroFaults, ARefusalWithoutANumberFailsWithoutAText) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  simulator.inject({sim::FaultKind::kRefuse, 1, 1, 1, "ERRO - SEM NUMERO"});
  EXPECT_EQ(sell(HostItem("ITEM", "1", 1, 1.00, 'F')), DRVRET_NAOPRONTO);
  char buffer[64] = "x";
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer), sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(requestsOf("01").size(), 1u);
  EXPECT_EQ(simulator.count(Kind::kItem), 0u);
}

// A cancel the printer answers with a state report (the coupon is paid, only
// its end is missing) goes once; the coupon is ended with 12 "N".
TEST_F(QuattroFaults, ACancelAnsweredWithAStateReportEndsThePaidCoupon) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ITEM", "1", 1, 10.00, 'F')), 0) << errorText();
  simulator.inject({sim::FaultKind::kRefuse, 12, 1, 1, "ERRO - 0019 IMPRESSORA"});
  ASSERT_NE(close(HostSale(10.00, 0, {{0, 0, "", 10.00}})), 0);
  ASSERT_TRUE(simulator.documentOpen());
  simulator.clearFaults();
  simulator.inject({sim::FaultKind::kStateReport, 5, 1, 1});
  double amount = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&amount)), 0) << errorText();
  EXPECT_EQ(amount, 0);
  EXPECT_EQ(requestsOf("05").size(), 1u);
  EXPECT_EQ(requestsOf("12").back(), "N");
  EXPECT_FALSE(simulator.documentOpen());
  EXPECT_NE(devstat().find("CupomAberto=0"), std::string::npos) << devstat();
}

// No DSR test: a printer that keeps DSR low still takes its commands.
TEST_F(QuattroFaults, DsrLowDoesNotStopTheExchange) {
  openDay();
  com1.setModemStatus(kx::platform::kModemCts);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ITEM", "1", 1, 1.00, 'F')), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kItem), 1u);
}

// Host texts never make a request longer than the printer's limit.
TEST_F(QuattroFaults, AnOpeningWithAHugeSalespersonKeepsTheRequestWithinTheLimit) {
  openDay();
  const std::string seller(3000, 'V');
  FISCAL_CUPOM coupon{};
  coupon.Vendedor = seller.c_str();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  const auto lines = requestsOf("09");
  ASSERT_EQ(lines.size(), 1u);
  // '.', the number, the data and '}'.
  EXPECT_EQ(lines[0].size() + 4, 1014u);
  EXPECT_EQ(lines[0].substr(0, 7), "|0|05 V");
}

}  // namespace
}  // namespace quattrodrv
