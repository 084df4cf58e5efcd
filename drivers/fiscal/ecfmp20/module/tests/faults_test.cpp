// The faults the driver must not have: refused cash reported as done, a
// refused payment filled in cash, short or non-BCD variable reads, a frame
// the printer took sent again, item fields cut, a failed reading reported
// as done.
#include "mp20_fixture.h"

namespace mp20drv {
namespace {

class FaultsTest : public OpenDayTest {
 protected:
  void SetUp() override {
    OpenDayTest::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
  std::size_t requestCount() const { return simulator.requests().size(); }
};

TEST_F(FaultsTest, RefusedSupplyAndWithdrawalFail) {
  const double supply = 50.00;
  FISCAL_SANGRIA withdrawal{};
  withdrawal.Valores[0] = 10;
  struct Case {
    std::uint32_t message;
    DRVPARAM p1;
  } cases[] = {{DrvFISCAL_Suprimento, param(&supply)}, {DrvFISCAL_Sangria, param(&withdrawal)}};
  for (const Case& c : cases) {
    simulator.inject({sim::FaultKind::kRefused, 25, 1, 1, 30});
    EXPECT_EQ(send(c.message, c.p1), DRVRET_ERRO) << c.message;
    // Not executed, no error bit of its own: the whole text.
    EXPECT_EQ(errorText(), "Erro MP-20: 00/01: Erro Indeterminado");
  }
  EXPECT_EQ(simulator.journalCount("SUPRIMENTO"), 0u);
  EXPECT_EQ(simulator.journalCount("SANGRIA"), 0u);
  EXPECT_EQ(send(DrvFISCAL_Suprimento, param(&supply)), 0) << errorText();
}

// A refused card payment leaves the coupon open and unpaid; the retry goes
// on after the payment already taken and pays each one once.
TEST_F(FaultsTest, RefusedPaymentIsNotFilledInCash) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  HostItem rice("ARROZ", "1", 1, 30.00, '1');
  ASSERT_EQ(sell(rice), 0) << errorText();
  HostSale sale(30.00, 0, {{1, 0, "", 10.00}, {2, 0, "", 5.00}});
  simulator.inject({sim::FaultKind::kRefused, 72, 2, 1, 20});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_TRUE(simulator.couponOpen());
  EXPECT_EQ(simulator.journalCount("PAGTO 1 "), 0u) << journal();
  EXPECT_EQ(simulator.journalCount("CUPOM"), 0u);

  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 2 1000"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 3 500"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 1 1500"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

// A read that delivers fewer bytes than asked, or a nibble that is not
// BCD, is never used with stale bytes: the message fails.
TEST_F(FaultsTest, ShortOrNonBcdReadsFail) {
  struct Case {
    sim::FaultKind kind;
    int command;
    unsigned occurrence;
    std::uint32_t message;  // DrvFISCAL_TotaisDia or DrvFISCAL_LeRegistrador (CRZ)
  } cases[] = {
      {sim::FaultKind::kShortAnswer, 62, 1, DrvFISCAL_TotaisDia},  // the 308-byte block
      {sim::FaultKind::kShortAnswer, 35, 1, DrvFISCAL_TotaisDia},  // the reduction counter
      {sim::FaultKind::kNonBcd, 35, 1, DrvFISCAL_TotaisDia},
      // Grand total and COO come first; the third variable is the counter.
      {sim::FaultKind::kShortAnswer, 35, 3, DrvFISCAL_LeRegistrador},
      {sim::FaultKind::kNonBcd, 35, 3, DrvFISCAL_LeRegistrador},
  };
  for (const Case& c : cases) {
    simulator.inject({c.kind, c.command, c.occurrence});
    std::uint8_t totals[394] = {};
    double value = -1;
    FISCAL_REGISTRADOR reg{TIPOREG_CRZ, &value, nullptr};
    const std::int32_t r = c.message == DrvFISCAL_TotaisDia ? send(c.message, param(totals))
                                                            : send(c.message, param(&reg));
    EXPECT_EQ(r, DRVRET_ERRO) << static_cast<int>(c.kind) << " on " << c.command;
    simulator.clearFaults();
  }
  std::uint8_t totals[394] = {};
  EXPECT_EQ(send(DrvFISCAL_TotaisDia, param(totals)), 0);
  EXPECT_EQ(readRegister(TIPOREG_CRZ), 10);
}

// A frame the printer took is never sent again: an ACK lost, or the answer
// lost after the command ran, at every document command of a coupon.
TEST_F(FaultsTest, TakenFramesAreNotSentAgain) {
  for (const auto kind : {sim::FaultKind::kAckLost, sim::FaultKind::kAnswerLost}) {
    for (const int command : {0, 9, 32, 72, 34}) {
      const std::size_t coupons = simulator.journalCount("CUPOM");
      const std::size_t items = simulator.journalCount("ITEM");
      simulator.inject({kind, command});
      auto retry = [&](auto step) {
        for (int i = 0; i < 3; ++i) {
          if (step() == 0) return true;
        }
        return false;
      };
      HostItem rice("ARROZ", "1", 1, 30.00, '1');
      HostSale sale(30.00, 0, {{1, 0, "", 30.00}});
      // The host retries what failed, as the front-end does.
      ASSERT_TRUE(retry([&] { return send(DrvFISCAL_AbreCupom); })) << command << journal();
      ASSERT_TRUE(retry([&] { return sell(rice); })) << command << journal();
      ASSERT_TRUE(retry([&] { return close(sale); })) << command << journal();
      EXPECT_EQ(simulator.journalCount("ITEM"), items + 1) << command << journal();
      EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1) << command << journal();
      EXPECT_FALSE(simulator.couponOpen());
      simulator.clearFaults();
    }
  }
  EXPECT_EQ(simulator.journalCount("PAGTO"), 10u) << journal();
}

// Item fields have fixed widths: a value that does not fit is refused
// before any I/O and the item is not counted.
TEST_F(FaultsTest, ItemFieldsThatDoNotFitAreRefused) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  const HostItem cases[] = {
      {"CODE", "12345678901234", 1, 1.00, '1'},     // 14 digits
      {"QUANTITY", "1", 10000, 1.00, '1'},          // 7 digits, 3 decimals
      {"PRICE", "1", 1, 1000000.00, '1'},           // 8 digits, 2 decimals
      {"DISCOUNT", "1", 9999, 999999.00, '1', 999}  // 8 digits of discount
  };
  for (const HostItem& item : cases) {
    const std::size_t before = requestCount();
    EXPECT_EQ(sell(item), DRVRET_PARAMETRO) << item.name;
    EXPECT_EQ(requestCount(), before) << item.name;
  }
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
  simulator.inject({sim::FaultKind::kRefused, 9, 1, 1, 14});
  EXPECT_EQ(sell(HostItem("ARROZ", "1", 1, 1.00, '1')), DRVRET_ERRO);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
  EXPECT_EQ(sell(HostItem("ARROZ", "1", 1, 1.00, '1')), 0);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 1);
}

TEST_F(FaultsTest, ReadingXIfReadyAnswersItsFailure) {
  simulator.inject({sim::FaultKind::kRefused, 6, 1, 1, 33});
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto), DRVRET_ERRO);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 0u);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto), 0);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
}

}  // namespace
}  // namespace mp20drv
