// The exchange's faults and the driver's own mends, through DriverProc
// against the simulated Sweda.
#include <string>

#include "kx/testing/log_reader.h"
#include "st100_fixture.h"

namespace st100drv {
namespace {

class FaultsTest : public St100Test {
 protected:
  std::string setupIni() const override {
    return "[SwedaST100]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\nTimeOutRX=5000\r\n";
  }
  void openDayAndCoupon() {
    ASSERT_EQ(abre(), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
    ASSERT_EQ(openCoupon(), 0) << errorText();
  }
};

struct LinkFault {
  const char* name;
  sim::FaultKind kind;
};

class LinkFaultsTest : public FaultsTest, public ::testing::WithParamInterface<LinkFault> {};

// Whatever went wrong on the line, the item is sold once and the driver
// says so.
TEST_P(LinkFaultsTest, ItemSoldOnceAndAnswered) {
  openDayAndCoupon();
  simulator.inject({GetParam().kind, 2, 1, 1, 0, 3000});
  EXPECT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, 'F')), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("ITEM"), 1u) << journal();
  EXPECT_EQ(simulator.timesRun(2), 1u);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, LinkFaultsTest,
                         ::testing::Values(LinkFault{"reply_lost", sim::FaultKind::kReplyLost},
                                           LinkFault{"ack_lost", sim::FaultKind::kAckLost},
                                           LinkFault{"nak", sim::FaultKind::kNak},
                                           LinkFault{"silence", sim::FaultKind::kSilence},
                                           LinkFault{"bad_sum", sim::FaultKind::kBadSum},
                                           LinkFault{"wrong_sequence",
                                                     sim::FaultKind::kWrongSequence},
                                           LinkFault{"gap", sim::FaultKind::kGap},
                                           LinkFault{"short_body", sim::FaultKind::kShortBody},
                                           LinkFault{"bad_run", sim::FaultKind::kBadRun},
                                           LinkFault{"noise", sim::FaultKind::kNoise},
                                           LinkFault{"line_dropped", sim::FaultKind::kLineDropped}),
                         [](const auto& info) { return std::string(info.param.name); });

// '!' frames do not lengthen the wait: each try gives up at the command's
// time-out, however long the printer keeps saying it is at work.
TEST_F(FaultsTest, ProgressFramesDoNotExtendTheTimeOut) {
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kProgress, 15, 1, 30, 0, 1000});
  const std::uint32_t start = clock.now();
  EXPECT_EQ(send(DrvFISCAL_LeituraX), DRVRET_NAOPRONTO);
  // Three tries of 5 s with their pauses, well before the reply at 30 s.
  EXPECT_LT(clock.now() - start, 20000u);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
}

// A line full of other bytes does not hold the acknowledgement wait.
TEST_F(FaultsTest, NoiseDoesNotHoldTheAckWait) {
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kSilence, 15, 1, 3});
  com1.sendEndless({'x'});
  const std::uint32_t start = clock.now();
  EXPECT_EQ(send(DrvFISCAL_LeituraX), DRVRET_NAOPRONTO);
  EXPECT_LT(clock.now() - start, 25000u);
  com1.stopSending();
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 0u);
}

// Code 193 is waited through a bounded number of rounds.
TEST_F(FaultsTest, Code193RoundsAreBounded) {
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kCode, 34, 1, 1000, 193});
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_Estado), DRVRET_NAOPRONTO);
  // Five rounds of three reads.
  EXPECT_EQ(simulator.requests().size() - before, 15u);
  EXPECT_EQ(errorText().rfind("Erro Sweda 193: ", 0), 0u);
}

TEST_F(FaultsTest, Code193ThenTheReadSucceeds) {
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kCode, 34, 1, 4, 193});
  const std::uint32_t start = clock.now();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_GE(clock.now() - start, 1000u);
}

// 08 refused with a fiscal coupon open: 07 would end it as a sale.
TEST_F(FaultsTest, RefusedCancelNeverClosesTheCouponAsASale) {
  openDayAndCoupon();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, 'F')), 0);
  HostSale sale(2.00, 0, {{0, 0, "", 2.00}});
  simulator.inject({sim::FaultKind::kCode, 7, 1, 1, 2});
  ASSERT_EQ(close(sale), DRVRET_ERRO);
  simulator.inject({sim::FaultKind::kCode, 8, 1, 1, 2});
  double out = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&out)), DRVRET_ERRO);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 0u) << journal();
  EXPECT_TRUE(simulator.couponOpen());
  EXPECT_EQ(out, 0);
  // Asked again, the printer cancels it.
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&out)), 0) << errorText();
  EXPECT_DOUBLE_EQ(out, 2.00);
  EXPECT_EQ(simulator.journalCount("CANCELA CUPOM"), 1u);
}

// With a management report open 07 may end it.
TEST_F(FaultsTest, RefusedCancelClosesANonFiscalDocument) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  simulator.inject({sim::FaultKind::kCode, 8, 1, 1, 2});
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom), 0) << errorText();
  EXPECT_FALSE(simulator.documentOpen());
  EXPECT_EQ(simulator.journalCount("FECHA"), 1u);
}

// A refused item is no item of the coupon.
TEST_F(FaultsTest, RefusedItemIsNotCounted) {
  openDayAndCoupon();
  simulator.inject({sim::FaultKind::kCode, 2, 1, 1, 50});
  EXPECT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, 'F')), DRVRET_ERRO);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
  HostSale sale(0, 0, {{0, 0, "", 0}});
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(close(sale), DRVRET_BLOQUEADO);
  EXPECT_EQ(simulator.requests().size(), before);
}

// A close retried after a refused payment goes on where it stopped.
TEST_F(FaultsTest, RetriedCloseResumes) {
  openDayAndCoupon();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 2, 5.00, 'F')), 0);
  HostSale sale(9.50, 0.50, {{0, 0, "", 5.00}, {1, 0, "", 4.50}});
  simulator.inject({sim::FaultKind::kCode, 6, 2, 1, 51});
  ASSERT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_TRUE(simulator.couponOpen());
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("DESCONTO 50"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO 1 500"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO 2 450"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

// A close whose last reply never came: the coupon ended on the printer, so
// the retry only settles the books.
TEST_F(FaultsTest, CloseWhoseReplyNeverCameIsNotRepeated) {
  openDayAndCoupon();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 5.00, 'F')), 0);
  HostSale sale(5.00, 0, {{0, 0, "", 5.00}});
  simulator.inject({sim::FaultKind::kReplyLost, 7, 1, 10});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO"), 1u);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
}

TEST_F(FaultsTest, RefusedReadingIsAFailure) {
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kCode, 15, 1, 1, 2});
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), DRVRET_ERRO);
  simulator.setPaperOut(true);
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), DRVRET_ERRO);
  EXPECT_EQ(simulator.timesRun(15), 0u);
  EXPECT_GT(simulator.requests().size(), before);
  simulator.setPaperOut(false);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), 0);
}

// A reduction whose reply never came but that the printer made: the day
// state says closed, as the printer does.
TEST_F(FaultsTest, ReductionWithoutReplyButDoneClosesTheDay) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0);
  simulator.inject({sim::FaultKind::kReplyLost, 16, 1, 10});
  EXPECT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
  EXPECT_EQ(simulator.journalCount("REDUCAOZ"), 1u);
}

TEST_F(FaultsTest, RefusedItemDiscountCancelsTheItem) {
  openDayAndCoupon();
  simulator.inject({sim::FaultKind::kCode, 4, 1, 1, 45});
  EXPECT_EQ(sell(HostItem("ARROZ", "1", 1, 5.00, 'F', 1.00)), DRVRET_ERRO);
  EXPECT_EQ(simulator.journalCount("CANCELA ITEM 1"), 1u);
  // The host hears of the discount's refusal, not of the cancellation that
  // followed it: code and command are the discount's.
  EXPECT_EQ(readRegister(23), 45);
  EXPECT_EQ(errorText(), "Erro Sweda 45: Item inexistente ou já cancelado!");
  const auto errors = kx::testing::decodeLog(checkout->readFile("logerros/erro.017"));
  ASSERT_TRUE(errors.ok()) << errors.error;
  ASSERT_FALSE(errors.lines.empty());
  EXPECT_NE(
      errors.lines.back().find("Erro Sweda 45: Item inexistente ou já cancelado! no Comando: 4"),
      std::string::npos)
      << errors.lines.back();
}

// Power lost in a coupon: the printer cancels it; nothing is closed as a
// sale and the driver reports the failure.
TEST_F(FaultsTest, PowerLossCancelsTheCoupon) {
  openDayAndCoupon();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 5.00, 'F')), 0);
  simulator.inject({sim::FaultKind::kPowerLoss, 2, 1, 1, 0, 2000});
  EXPECT_EQ(sell(HostItem("FEIJAO", "2", 1, 3.00, 'F')), DRVRET_ERRO);
  HostSale sale(8.00, 0, {{0, 0, "", 8.00}});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 0u);
  EXPECT_EQ(simulator.journalCount("CANCELA CUPOM"), 1u);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
}

}  // namespace
}  // namespace st100drv
