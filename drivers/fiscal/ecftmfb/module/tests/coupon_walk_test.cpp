// A coupon and its linked receipt walked with one fault at every exchange in
// turn: after the host's retries the printer holds every item, payment and
// document exactly once, and the driver's counts agree with the printer.
#include <functional>
#include <string>

#include "tmfb_fixture.h"

namespace tmfbdrv {
namespace {

struct WalkFault {
  const char* name;
  sim::FaultKind kind;
};

// The day open, its cash method defined when the day opened.
sim::Options walkDay() {
  sim::Options o = openDay();
  o.methods[0] = {"DINHEIR0", true};
  return o;
}

class CouponWalk : public TmFbTest, public ::testing::WithParamInterface<WalkFault> {
 protected:
  CouponWalk() : TmFbTest(walkDay()) { hostTries = 4; }

  // The walk; false when a step failed for good. With change due the
  // coupon is paid by card, then in cash with 13.00 given back.
  bool walk(bool changeDue = false) {
    HostItem rice("ARROZ", "789", 2, 5.50, '1', 0.50);
    HostItem beans("FEIJAO", "123", 1, 8.00, '2');
    // 10.00 + 8.00 = 18.00, less 1.00: 17.00, paid in cash and by card.
    const std::vector<HostPayment> payments =
        changeDue ? std::vector<HostPayment>{{2, 0, "", 8.00}, {0, 0, "", 22.00}}
                  : std::vector<HostPayment>{{0, 0, "", 9.00}, {2, 0, "", 8.00}};
    HostSale sale(17.00, 1.00, payments, {"OBRIGADO"});
    const std::string text = "COMPROVANTE";
    return withRetries([&] { return openCoupon(); }) == 0 &&
           withRetries([&] { return sell(rice); }) == 0 &&
           withRetries([&] { return sell(beans); }) == 0 &&
           withRetries([&] { return close(sale); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }) == 0 &&
           withRetries([&] { return printText(text); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_FechaNaoFiscal); }) == 0;
  }

  // The walk once whole, then again with one fault at each of its exchanges
  // in turn: every step still done once, nothing doubled or lost.
  void strikeEveryExchange(bool changeDue) {
    ASSERT_EQ(abre(), 0);
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa), DRVRET_BLOQUEADO);
    double rate = 0;
    ASSERT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
    std::size_t exchanges = 0;
    {
      const std::size_t before = simulator.requests().size();
      ASSERT_TRUE(walk(changeDue)) << errorText() << journal();
      exchanges = simulator.requests().size() - before;
    }
    for (unsigned at = 1; at <= exchanges; ++at) {
      SCOPED_TRACE(std::string(GetParam().name) + " at exchange " + std::to_string(at));
      const std::size_t items = simulator.journalCount("ITEM");
      const std::size_t itemDiscounts = simulator.journalCount("DESCONTO ITEM");
      const std::size_t discounts = simulator.journalCount("DESCONTO");
      const std::size_t payments = simulator.journalCount("PAGTO");
      const std::size_t coupons = simulator.journalCount("CUPOM");
      const std::size_t receipts = simulator.journalCount("VINCULADO");
      const std::size_t opened = simulator.journalCount("ABRE");
      const std::size_t closed = simulator.journalCount("FECHA NAOFISCAL");
      const std::int64_t gt = simulator.grandTotal();
      simulator.inject({GetParam().kind, sim::kAnyCommand, at, 1, 0, 3000});
      EXPECT_TRUE(walk(changeDue)) << errorText() << journal();
      simulator.clearFaults();
      clock.advance(5000);
      EXPECT_EQ(simulator.journalCount("ABRE"), opened + 1);
      EXPECT_EQ(simulator.journalCount("ITEM"), items + 2);
      EXPECT_EQ(simulator.journalCount("DESCONTO ITEM"), itemDiscounts + 1);
      EXPECT_EQ(simulator.journalCount("DESCONTO"), discounts + 2);
      EXPECT_EQ(simulator.journalCount("PAGTO"), payments + 2);
      EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1);
      EXPECT_EQ(simulator.journalCount("VINCULADO"), receipts + 1);
      EXPECT_EQ(simulator.journalCount("FECHA NAOFISCAL"), closed + 1);
      EXPECT_EQ(simulator.grandTotal(), gt + 1700);
      EXPECT_EQ(readRegister(TIPOREG_ITENS), 2);
      EXPECT_EQ(readRegister(TIPOREG_COO), simulator.coo());
      EXPECT_FALSE(simulator.couponOpen());
      EXPECT_FALSE(simulator.nonFiscalOpen());
      if (HasFailure()) return;
    }
  }
};

TEST_P(CouponWalk, NothingDoubledOrLost) { strikeEveryExchange(false); }

// Paid with change due: whichever answer is lost, late or damaged, each
// payment is taken once and the coupon closes.
TEST_P(CouponWalk, PaidWithChangeEachPaymentOnce) { strikeEveryExchange(true); }

INSTANTIATE_TEST_SUITE_P(Faults, CouponWalk,
                         ::testing::Values(WalkFault{"ack lost", sim::FaultKind::kAckLost},
                                           WalkFault{"reply lost", sim::FaultKind::kAnswerLost},
                                           WalkFault{"ack then silence",
                                                     sim::FaultKind::kAckThenSilence},
                                           WalkFault{"corrupt frame", sim::FaultKind::kBadCheck},
                                           WalkFault{"nak", sim::FaultKind::kNak},
                                           WalkFault{"garbage", sim::FaultKind::kGarbage},
                                           WalkFault{"stray frame", sim::FaultKind::kStray},
                                           WalkFault{"short reply", sim::FaultKind::kShortReply},
                                           WalkFault{"line dropped", sim::FaultKind::kLineDropped},
                                           WalkFault{"power loss", sim::FaultKind::kPowerLoss}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tmfbdrv
