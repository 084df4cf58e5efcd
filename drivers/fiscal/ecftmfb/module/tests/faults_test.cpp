// The faults mended in this driver, each through DriverProc against the
// simulated printer: fields that keep their places, replies lost after the
// printer ran the command, retried closes, bounded texts and the reply cache.
#include <algorithm>
#include <cstring>

#include "kx/testing/log_reader.h"
#include "tmfb_fixture.h"

namespace tmfbdrv {
namespace {

using Fields = std::vector<std::string>;

// Starts each test with the driver open, the day open and the rate table read, so that tax
// character 1 goes out as T01 and a test's own fault is not spent on the setup.
class FaultsTest : public OpenDayTest {
 protected:
  void SetUp() override {
    OpenDayTest::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
    double rate = 0;
    ASSERT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
  }
  // Gives the whole trace as one text for searching. The trace is switched on by the setting in
  // TracedTest.
  std::string traceLog() const {
    const auto log = kx::testing::readLog(checkout->path("logerros/trace.017"));
    std::string all;
    for (const auto& line : log.lines) all += line + "\n";
    return all;
  }
};

TEST_F(FaultsTest, AnEmptyCodeKeepsTheDescriptionInItsField) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "", 1, 2.00, '1');
  ASSERT_EQ(sell(item), 0) << errorText();
  // The empty code still takes its place as the first field. If it were dropped, the description
  // would be read as the code and each later field would move up by one.
  EXPECT_EQ(requestsOf(0x0A02).front(), (Fields{"", "ARROZ", "0001000", "UN", "00000200", "T01"}));
}

TEST_F(FaultsTest, ASeparatorInAHostTextDoesNotSplitItsField) {
  ASSERT_EQ(openCoupon(), 0);
  // 0x1C is the character that separates fields in a request. Sent as it is, it would make seven
  // fields out of six; the driver puts a blank in its place.
  HostItem item(std::string("ARROZ") + '\x1C' + "TIPO 1", "12", 1, 2.00, '1');
  ASSERT_EQ(sell(item), 0) << errorText();
  EXPECT_EQ(requestsOf(0x0A02).front(),
            (Fields{"12", "ARROZ TIPO 1", "0001000", "UN", "00000200", "T01"}));
}

TEST_F(FaultsTest, AnItemWhoseReplyWasLostIsNotSoldTwice) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem rice("ARROZ", "1", 1, 2.00, '1');
  HostItem beans("FEIJAO", "2", 1, 3.00, '1');
  ASSERT_EQ(sell(rice), 0);
  for (const auto kind : {sim::FaultKind::kAnswerLost, sim::FaultKind::kShortReply,
                          sim::FaultKind::kAckThenSilence}) {
    // Strikes the next item sale. In these three cases the printer registers the item but the
    // driver does not get a whole answer.
    simulator.inject({kind, 0x0A02, 1, 1, 0, 0});
    const std::int32_t r = sell(beans);
    // Either outcome is allowed: the driver finds out by itself that the item was taken, or it
    // answers an error and the host tries again. The retry must then not register the item a
    // second time.
    if (r != 0) {
      ASSERT_EQ(sell(beans), 0) << errorText();  // the host's retry
    }
  }
  // One rice and one beans for each of the three faults.
  EXPECT_EQ(simulator.journalCount("ITEM"), 4u) << journal();
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 4);
  double cancelled = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0);
  // The cancellation names the item by the driver's own count, so a count one off would cancel a
  // different item from the one the host means.
  EXPECT_EQ(simulator.journalCount("CANCELA ITEM 4"), 1u) << journal();
}

TEST_F(FaultsTest, ARefusedItemIsNotCounted) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "1", 1, 2.00, '1');
  simulator.inject({sim::FaultKind::kError, 0x0A02, 1, 1, 0x0A11, 0});
  EXPECT_EQ(sell(item), DRVRET_ERRO);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
  // With its one item refused the coupon counts as empty, and the close is blocked.
  HostSale sale(0, 0, {});
  EXPECT_EQ(close(sale), DRVRET_BLOQUEADO);
}

TEST_F(FaultsTest, ARefusedItemDiscountCancelsTheItem) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "1", 2, 5.00, '1', 1.00);
  simulator.inject({sim::FaultKind::kError, 0x0A04, 1, 1, 0x0A01, 0});
  EXPECT_EQ(sell(item), DRVRET_ERRO);
  // By the time the discount is refused the item is already registered at full price. It is
  // cancelled so that the host's error answer agrees with the printer: nothing sold.
  EXPECT_EQ(simulator.journalCount("CANCELA ITEM 1"), 1u);
  EXPECT_NE(errorText().find("desconto"), std::string::npos) << errorText();
}

TEST_F(FaultsTest, ADiscountWhoseReplyWasLostIsNotGivenTwice) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "1", 2, 5.00, '1', 1.00);
  simulator.inject({sim::FaultKind::kAnswerLost, 0x0A04, 1, 1, 0, 0});
  // The counterpart of the refused discount: here the printer did give it, so the sale succeeds at
  // once and the item must not be cancelled.
  ASSERT_EQ(sell(item), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("DESCONTO ITEM"), 1u);
  EXPECT_EQ(simulator.journalCount("CANCELA ITEM"), 0u);
}

TEST_F(FaultsTest, ARetriedCloseGoesOnWhereItStopped) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "1", 2, 5.00, '1');
  ASSERT_EQ(sell(item), 0);
  // 2 * 5.00 less 1.00 leaves 9.00, paid as 4.00 and 5.00.
  HostSale sale(9.00, 1.00, {{1, 0, "", 4.00}, {2, 0, "", 5.00}});
  // The second payment cannot get through: the line is dead for a while.
  simulator.inject({sim::FaultKind::kLineDropped, 0x0A05, 2, 1, 0, 60000});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_TRUE(simulator.couponOpen());
  clock.advance(60000);
  // The same record again. The discount and the first payment already went through, so the driver
  // must skip them and resume at the second payment; the counts below would show a repeat.
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("DESCONTO"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO"), 2u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

TEST_F(FaultsTest, APaymentOrCloseWhoseReplyWasLostIsNotRepeated) {
  // The payment, the coupon close and the discount. No item discount is sold here, so a fault on
  // 0x0A04 strikes the discount given by the close.
  for (const unsigned command : {0x0A05u, 0x0A06u, 0x0A04u}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(openCoupon(), 0);
    HostItem item("ARROZ", "1", 2, 5.00, '1');
    ASSERT_EQ(sell(item), 0);
    // The three rounds share one simulator and its journal, so each compares with the counts it
    // started from.
    const std::size_t payments = simulator.journalCount("PAGTO");
    const std::size_t coupons = simulator.journalCount("CUPOM");
    const std::size_t discounts = simulator.journalCount("DESCONTO");
    HostSale sale(9.50, 0.50, {{1, 0, "", 9.50}});
    simulator.inject({sim::FaultKind::kAnswerLost, static_cast<int>(command), 1, 1, 0, 0});
    // Unlike the close on a dead line, this one succeeds in the first call, with no retry by the
    // host.
    ASSERT_EQ(close(sale), 0) << errorText();
    EXPECT_EQ(simulator.journalCount("PAGTO"), payments + 1);
    EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1);
    EXPECT_EQ(simulator.journalCount("DESCONTO"), discounts + 1);
    EXPECT_FALSE(simulator.couponOpen());
  }
}

TEST_F(FaultsTest, TheSecondAddressPartStartsWhereTheFirstEnds) {
  const std::string id = "123", name = "ANA";
  // Both sides of the limits: 40 leaves the second part empty, 41 gives it one character, 80 fills
  // it exactly, and 120 is cut after 80.
  for (const std::size_t length : {40u, 41u, 60u, 79u, 80u, 120u}) {
    SCOPED_TRACE(length);
    std::string address;
    // Letters that cycle make a shift visible. The second part must begin at position 40, and 40 %
    // 26 = 14 gives the letter O; an overlap or gap of one would begin with N or P.
    for (std::size_t i = 0; i < length; ++i) address.push_back(static_cast<char>('A' + i % 26));
    FISCAL_CUPOM coupon{nullptr, nullptr, id.c_str(), name.c_str(), address.c_str()};
    ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0);
    HostItem item("ARROZ", "1", 1, 1.00, '1');
    ASSERT_EQ(sell(item), 0);
    HostSale sale(1.00, 0, {{1, 0, "", 1.00}});
    ASSERT_EQ(close(sale), 0);
    const Fields sent = requestsOf(0x0A20).back();
    EXPECT_EQ(sent[2], address.substr(0, 40));
    EXPECT_EQ(sent[3], length > 40 ? address.substr(40, 40) : "");
  }
}

TEST_F(FaultsTest, AReceiptOfPaymentDoesNotCarryTheLastCouponsCustomer) {
  const std::string id = "123", name = "ANA", seller = "JOAO";
  FISCAL_CUPOM coupon{nullptr, seller.c_str(), id.c_str(), name.c_str(), nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0);
  HostItem item("ARROZ", "1", 1, 1.00, '1');
  ASSERT_EQ(sell(item), 0);
  HostSale sale(1.00, 0, {{1, 0, "", 1.00}});
  ASSERT_EQ(close(sale), 0);
  ASSERT_EQ(requestsOf(0x0A20).size(), 1u);

  ASSERT_EQ(send(DrvFISCAL_AbreRecebimento), 0);
  const double amount = 5.00;
  ASSERT_EQ(send(DrvFISCAL_ValorRecebimento, param(&amount)), 0);
  HostSale receipt(5.00, 0, {{1, 0, "", 5.00}});
  ASSERT_EQ(send(DrvFISCAL_FechaRecebimento, param(receipt.record())), 0) << errorText();
  // The customer of the closed coupon must be forgotten when the receipt opens, so no second
  // consumer request goes out. The salesperson is dropped too: the message line is the bare
  // LJ:001.
  EXPECT_EQ(requestsOf(0x0A20).size(), 1u);
  EXPECT_EQ(requestsOf(0x0A22).back()[0], "LJ:001");
}

TEST_F(FaultsTest, TheSerialNumberFitsItsFieldWithItsNul) {
  char text[22];
  std::memset(text, '#', sizeof text);
  FISCAL_REGISTRADOR reg{TIPOREG_NUMSERIE, nullptr, text};
  double value = 0;
  reg.Valor = &value;
  ASSERT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
  EXPECT_STREQ(text, "EP0000123456");
  // The field is 20 characters and a NUL, positions 0 to 20. Position 21 is a guard that must keep
  // its filler.
  EXPECT_EQ(text[21], '#');
}

sim::Options longSerial() {
  sim::Options o;
  // 25 characters, five more than the host's field takes.
  o.serial = "EPSON-FB-0123456789-ABCDE";
  return o;
}

class LongSerialTest : public TmFbTest {
 protected:
  LongSerialTest() : TmFbTest(longSerial()) {}
};

TEST_F(LongSerialTest, ALongSerialNumberIsCutToTwentyAndItsNul) {
  ASSERT_EQ(abre(), 0);
  char text[22];
  std::memset(text, '#', sizeof text);
  double value = 0;
  FISCAL_REGISTRADOR reg{TIPOREG_NUMSERIE, &value, text};
  ASSERT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
  // Compared by length and not as a C string, so the cut is checked apart from the NUL that
  // follows it.
  EXPECT_EQ(std::string(text, 20), "EPSON-FB-0123456789-");
  EXPECT_EQ(text[20], '\0');
  EXPECT_EQ(text[21], '#');
}

TEST_F(FaultsTest, TextoErroStaysInsideTinyBuffers) {
  simulator.inject({sim::FaultKind::kError, 0x0802, 1, 1, 0x0304, 0});
  EXPECT_EQ(send(DrvFISCAL_LeituraX), DRVRET_NAOPRONTO);
  // The size given by the host, the answer expected, which is the number of characters written,
  // and the text. Size 6 leaves room for 6 - 2 = 4 characters.
  struct Case {
    std::uint16_t size;
    std::int32_t result;
    const char* text;
  };
  // The buffer holds the size plus the NUL; this driver's text takes at
  // most size - 2 characters.
  for (const Case c : {Case{0, 0, ""}, Case{1, 0, ""}, Case{2, 0, ""}, Case{6, 4, "Falt"},
                       Case{200, 15, "Falta de papel "}}) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    buffer[63] = '\0';
    // The driver gets the address one byte in, so buffer[0] guards the front. Even with size 0 it
    // writes the NUL, and the byte after that NUL must keep its filler.
    EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer + 1), c.size), c.result) << c.size;
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(std::string(buffer + 1, std::strlen(c.text)), c.text) << c.size;
    EXPECT_EQ(buffer[1 + std::strlen(c.text)], '\0') << c.size;
    EXPECT_EQ(buffer[2 + std::strlen(c.text)], '#') << c.size;
  }
}

TEST_F(FaultsTest, ARefusedCountersReplyIsNotReused) {
  simulator.inject({sim::FaultKind::kError, 0x0906, 1, 1, 0x0101, 0});
  EXPECT_EQ(readRegister(TIPOREG_GT), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "1", 1, 7.00, '1');
  ASSERT_EQ(sell(item), 0);
  HostSale sale(7.00, 0, {{1, 0, "", 7.00}});
  ASSERT_EQ(close(sale), 0);
  // Refuses the counters request once more, now after a sale, so an answer built from an older
  // reply would be noticed. The value starts at -1 for the same reason.
  simulator.inject({sim::FaultKind::kError, 0x0906, 1, 1, 0x0101, 0});
  FISCAL_REGISTRADOR reg{TIPOREG_GT, nullptr, nullptr};
  double value = -1;
  reg.Valor = &value;
  EXPECT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), DRVRET_ERRO);
  // The fault is spent, and the driver has to ask again instead of answering from the refused
  // reply.
  EXPECT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
  EXPECT_DOUBLE_EQ(value, 7.00);
  // A good reply is used again for the next register without a new request.
  const unsigned sent = simulator.timesRun(0x0906);
  reg.Tipo = TIPOREG_CANCELAMENTOS;
  EXPECT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
  // Both registers come out of the same 0x0906 reply, so the second one costs no request.
  EXPECT_EQ(simulator.timesRun(0x0906), sent);
}

TEST_F(FaultsTest, AFailedReadingIsAnswered) {
  simulator.inject({sim::FaultKind::kError, 0x0802, 1, 1, 0x0304, 0});
  // The same printer error that makes LeituraX answer DRVRET_NAOPRONTO comes back as DRVRET_ERRO
  // here. The second call succeeds because the fault strikes once.
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), DRVRET_ERRO);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), 0);
}

class TracedTest : public FaultsTest {
 protected:
  // Differs from the other tests by GerarTrace=1. The setup of FaultsTest still runs, so the trace
  // already holds the opening of the driver when a test begins.
  std::string setupIni() const override {
    return "[ecftmfb]\r\nPortaDeComunicacao=COM1:38400,N,8,1\r\nGerarTrace=1\r\n";
  }
};

TEST_F(TracedTest, TheTotalsCheckTracesBothAmountsAndCloses) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "1", 1, 7.00, '1');
  ASSERT_EQ(sell(item), 0);
  // The host claims 6.00 while the printer has 7.00. The payment covers the printer's total, so
  // the coupon can close: the difference is traced and does not fail the sale.
  HostSale sale(6.00, 0, {{1, 0, "", 7.00}});
  ASSERT_EQ(close(sale), 0);
  const std::string trace = traceLog();
  EXPECT_NE(trace.find("Total Impressora: 7.00, DRV: 6.00"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Erro de sincronismo: 7.00 != 6.00"), std::string::npos);
  EXPECT_NE(trace.find("Abertura do driver solicitado"), std::string::npos);
  EXPECT_NE(trace.find(">TX"), std::string::npos);
}

TEST_F(FaultsTest, ThePrinterGoneAnswersTheCommunicationFailure) {
  simulator.inject({sim::FaultKind::kPowerLoss, sim::kAnyCommand, 1, 1, 0, 600000});
  EXPECT_EQ(send(DrvFISCAL_Estado), DRVRET_NAOPRONTO);
  EXPECT_EQ(errorText(), "Falha de comunicação com a impressora");
  // With no answer from the printer the driver reports paper present, so the failure shows in
  // Estado and not as a lack of paper.
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  clock.advance(600000);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  // A call that succeeds clears the text of the earlier failure.
  EXPECT_EQ(errorText(), "");
}

// A try the printer refused pauses 500 ms without handing the host a turn,
// then empties the output queue and the input queue before the same frame
// goes again.
TEST_F(FaultsTest, ARefusedTryPausesOnItsOwnAndEmptiesBothQueues) {
  simulator.inject({sim::FaultKind::kNak, 0x0802, 1, 1});
  // Notes the time of each turn the host gets. A pause without turns shows as a gap between two
  // neighbouring entries.
  std::vector<std::uint32_t> idleAt;
  host->onIdle([&] { idleAt.push_back(clock.now()); });
  const std::uint32_t start = clock.now();
  const std::size_t purgesBefore = com1.purges().size();
  ASSERT_EQ(send(DrvFISCAL_LeituraX), 0) << errorText();
  // The handler refers to idleAt, a local of this test, so it is taken off before the test ends.
  host->onIdle(nullptr);
  // The refused try does not count as a request, so one is seen although the frame went out twice.
  EXPECT_EQ(requestsOf(0x0802).size(), 1u);

  ASSERT_GE(idleAt.size(), 2u);
  std::uint32_t widest = 0;
  for (std::size_t i = 1; i < idleAt.size(); ++i)
    widest = std::max(widest, idleAt[i] - idleAt[i - 1]);
  EXPECT_GE(widest, 500u) << "the host got turns during the pause";

  std::vector<std::uint32_t> afterPause;
  for (std::size_t i = purgesBefore; i < com1.purges().size(); ++i) {
    // The pause cannot begin before start, so it ends at start + 500 or later. This leaves out the
    // queues emptied before the first try.
    if (com1.purges()[i].tick >= start + 500) afterPause.push_back(com1.purges()[i].flags);
  }
  ASSERT_GE(afterPause.size(), 2u);
  EXPECT_NE(afterPause[0] & (kx::platform::kPurgeTxAbort | kx::platform::kPurgeTxClear), 0u);
  EXPECT_NE(afterPause[1] & (kx::platform::kPurgeRxAbort | kx::platform::kPurgeRxClear), 0u);
}

}  // namespace
}  // namespace tmfbdrv
