// A coupon and its linked receipt walked with one fault at every exchange in
// turn: after the host's retries the printer holds every item, payment and
// document exactly once, and the day state agrees.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "mp20_fixture.h"

namespace mp20drv {
namespace {

struct WalkFault {
  const char* name;
  sim::FaultKind kind;
};

class WalkTest : public Mp20Test {
 protected:
  WalkTest() : Mp20Test(NamedFormsPrinter()) {}
  virtual bool withChange() const { return false; }
  std::string devstatIni() const override { return OpenDayState(); }

  // The host tries a step again while it fails, as the front-end does.
  std::int32_t withRetries(const std::function<std::int32_t()>& step) {
    std::int32_t r = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
      r = step();
      if (r == 0) return 0;
      clock.advance(1000);
    }
    return r;
  }

  bool coupon() {
    HostItem rice("ARROZ", "789", 2, 5.50, '1');
    HostItem beans("FEIJAO", "123", 1, 8.00, '2');
    // Paid exactly, or twice in cash with change due on the second.
    HostSale sale(19.00, 0,
                  withChange() ? std::vector<HostPayment>{{1, 0, "", 5.00}, {1, 0, "", 20.00}}
                               : std::vector<HostPayment>{{1, 0, "", 9.00}, {2, 0, "", 10.00}});
    sale.header().Vinculado = 1;
    return withRetries([&] { return send(DrvFISCAL_AbreCupom); }) == 0 &&
           withRetries([&] { return sell(rice); }) == 0 &&
           withRetries([&] { return sell(beans); }) == 0 &&
           withRetries([&] { return close(sale); }) == 0;
  }

  bool walk() {
    return coupon() &&
           withRetries([&] { return send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }) == 0 &&
           withRetries([&] {
             return send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE"), IMP_FIMLINHA);
           }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_FechaNaoFiscal); }) == 0;
  }
};

class CouponWalk : public WalkTest,
                   public ::testing::WithParamInterface<std::tuple<WalkFault, bool>> {
 protected:
  const WalkFault& fault() const { return std::get<0>(GetParam()); }
  bool withChange() const override { return std::get<1>(GetParam()); }
};

TEST_P(CouponWalk, NothingDoubledOrLost) {
  ASSERT_EQ(abre(), 0) << errorText();
  const std::size_t before = simulator.requests().size();
  ASSERT_TRUE(walk()) << errorText() << journal();
  const std::size_t exchanges = simulator.requests().size() - before;
  const std::string day = devstat();
  ASSERT_GT(exchanges, 20u);

  for (unsigned at = 1; at <= exchanges; ++at) {
    SCOPED_TRACE(std::string(fault().name) + (withChange() ? " with change" : "") +
                 " at exchange " + std::to_string(at));
    const std::size_t opened = simulator.journalCount("ABRE");
    const std::size_t items = simulator.journalCount("ITEM");
    const std::size_t totals = simulator.journalCount("TOTALIZA");
    const std::size_t payments = simulator.journalCount("PAGTO");
    const std::size_t coupons = simulator.journalCount("CUPOM");
    const std::size_t cancelled = simulator.journalCount("CANCELA");
    const std::size_t receipts = simulator.journalCount("VINCULADO");
    const std::size_t closed = simulator.journalCount("FECHA NAOFISCAL");
    const std::size_t readings = simulator.journalCount("LEITURAX");
    const std::uint64_t gt = simulator.grandTotal();
    const std::uint32_t coo = simulator.coo();
    simulator.inject({fault().kind, sim::kAnyCommand, at, 1, 0, 2000});
    EXPECT_TRUE(walk()) << errorText() << journal();
    simulator.clearFaults();
    clock.advance(5000);
    EXPECT_EQ(simulator.journalCount("ABRE"), opened + 1);
    EXPECT_EQ(simulator.journalCount("ITEM"), items + 2);
    EXPECT_EQ(simulator.journalCount("TOTALIZA"), totals + 1);
    EXPECT_EQ(simulator.journalCount("PAGTO"), payments + 2);
    if (withChange()) {
      EXPECT_EQ(simulator.journalCount("PAGTO 2 500"), 1u + coupons);
      EXPECT_EQ(simulator.journalCount("PAGTO 2 2000"), 1u + coupons);
    } else {
      EXPECT_EQ(simulator.journalCount("PAGTO 2 900"), 1u + coupons);
      EXPECT_EQ(simulator.journalCount("PAGTO 3 1000"), 1u + coupons);
    }
    EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1);
    EXPECT_EQ(simulator.journalCount("CANCELA"), cancelled);
    EXPECT_EQ(simulator.journalCount("VINCULADO CARTAO"), receipts + 1);
    EXPECT_EQ(simulator.journalCount("FECHA NAOFISCAL"), closed + 1);
    EXPECT_EQ(simulator.journalCount("LEITURAX"), readings);
    EXPECT_EQ(simulator.grandTotal(), gt + 1900);
    EXPECT_EQ(simulator.coo(), coo + 2);
    EXPECT_FALSE(simulator.couponOpen());
    EXPECT_FALSE(simulator.nonFiscalOpen());
    EXPECT_EQ(devstat(), day);
    double count = -1;
    FISCAL_REGISTRADOR reg{TIPOREG_COO, &count, nullptr};
    EXPECT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
    EXPECT_EQ(count, simulator.coo());
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CouponWalk,
    ::testing::Combine(::testing::Values(WalkFault{"ack_lost", sim::FaultKind::kAckLost},
                                         WalkFault{"answer_lost", sim::FaultKind::kAnswerLost},
                                         WalkFault{"status_lost", sim::FaultKind::kStatusLost},
                                         WalkFault{"short_answer", sim::FaultKind::kShortAnswer},
                                         WalkFault{"non_bcd", sim::FaultKind::kNonBcd},
                                         WalkFault{"garbage", sim::FaultKind::kNoise},
                                         WalkFault{"nak", sim::FaultKind::kNak},
                                         WalkFault{"silence", sim::FaultKind::kSilence},
                                         WalkFault{"lines_down", sim::FaultKind::kLinesLow},
                                         WalkFault{"late", sim::FaultKind::kLate}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_with_change" : "_exact");
    });

// The journal from the last coupon opened on.
std::vector<std::string> LastCoupon(const std::vector<std::string>& journal) {
  std::size_t from = journal.size();
  while (from > 0 && journal[from - 1].rfind("ABRE", 0) != 0) --from;
  if (from > 0) --from;
  return {journal.begin() + static_cast<std::ptrdiff_t>(from), journal.end()};
}

// A power loss cancels the open coupon on the printer. At every exchange of
// a coupon: the host either hears the coupon done, and it is on the printer
// whole, or hears the failure, finds the coupon gone and sells it again;
// a coupon reported done is never one the printer cancelled.
TEST_F(WalkTest, PowerLossAtEveryExchangeOfACoupon) {
  ASSERT_EQ(abre(), 0) << errorText();
  const std::size_t before = simulator.requests().size();
  ASSERT_TRUE(coupon()) << errorText() << journal();
  const std::size_t exchanges = simulator.requests().size() - before;
  const std::vector<std::string> whole = {"ABRE",         "ITEM 1 01 1100", "ITEM 2 02 800",
                                          "TOTALIZA d 0", "PAGTO 2 900",    "PAGTO 3 1000",
                                          "CUPOM"};
  // Short: back before the frame's last send; long: back only while the
  // driver waits for the printer to be ready.
  for (const std::uint32_t deadMs : {3000u, 20000u})
    for (unsigned at = 1; at <= exchanges; ++at) {
      SCOPED_TRACE("power loss of " + std::to_string(deadMs) + " ms at exchange " +
                   std::to_string(at));
      const std::size_t coupons = simulator.journalCount("CUPOM");
      const std::size_t cancelled = simulator.journalCount("CANCELA CUPOM");
      const std::uint64_t gt = simulator.grandTotal();
      simulator.inject({sim::FaultKind::kPowerLoss, sim::kAnyCommand, at, 1, 0, deadMs});
      const bool done = coupon();
      simulator.clearFaults();
      clock.advance(deadMs + 2000);
      if (!done) {
        EXPECT_FALSE(simulator.couponOpen());
        EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
        EXPECT_EQ(simulator.journalCount("CUPOM"), coupons) << journal();
        EXPECT_EQ(simulator.grandTotal(), gt);
        EXPECT_TRUE(coupon()) << errorText() << journal();
      } else {
        EXPECT_EQ(simulator.journalCount("CANCELA CUPOM"), cancelled) << journal();
      }
      EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1) << journal();
      EXPECT_EQ(simulator.grandTotal(), gt + 1900);
      const auto last = LastCoupon(simulator.journal());
      ASSERT_EQ(last.size(), whole.size()) << journal();
      for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(last[i].rfind(whole[i], 0), 0u) << last[i];
      }
      EXPECT_FALSE(simulator.couponOpen());
      if (HasFailure()) return;
    }
}

// A power loss as the linked receipt opens takes the receipt's chance with
// it: the host hears the failure, the coupon stays whole and once, and the
// next coupon goes as usual.
TEST_F(WalkTest, PowerLossAsTheReceiptOpens) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_TRUE(coupon()) << errorText() << journal();
  simulator.inject({sim::FaultKind::kPowerLoss, 66, 1, 1, 0, 20000});
  EXPECT_NE(withRetries([&] { return send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }), 0);
  simulator.clearFaults();
  clock.advance(22000);
  EXPECT_EQ(simulator.journalCount("VINCULADO"), 0u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  ASSERT_TRUE(walk()) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("CUPOM"), 2u);
  EXPECT_EQ(simulator.journalCount("VINCULADO CARTAO"), 1u);
  EXPECT_EQ(simulator.journalCount("CANCELA"), 0u);
}

}  // namespace
}  // namespace mp20drv
