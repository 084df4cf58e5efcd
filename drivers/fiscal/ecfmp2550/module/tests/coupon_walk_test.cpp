// A coupon and its linked receipt walked with one fault at every exchange in
// turn: after the host's retries the printer holds every item, payment and
// document exactly once, and the day state agrees.
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "mp2550_fixture.h"

namespace mp2550drv {
namespace {

// The name also becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct WalkFault {
  const char* name;
  sim::FaultKind kind;
};

class CouponWalk : public OpenDayTest,
                   public ::testing::WithParamInterface<std::tuple<WalkFault, bool>> {
 protected:
  const WalkFault& fault() const { return std::get<0>(GetParam()); }
  bool withChange() const { return std::get<1>(GetParam()); }

  // The host tries a step again while it fails, as the front-end does.
  std::int32_t withRetries(const std::function<std::int32_t()>& step) {
    // At most four tries, with the clock moved on after each failure. The last code is returned,
    // so a step that never succeeds shows its own error.
    std::int32_t r = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
      r = step();
      if (r == 0) return 0;
      clock.advance(1000);
    }
    return r;
  }

  // Each step is retried on its own and the chain stops at the first one that still fails. A retry
  // therefore repeats just that message, and the driver must work out what the printer already
  // took.
  bool walk() {
    HostItem rice("ARROZ", "789", 2, 5.50, '1');
    // The total is 2 x 5.50 + 8.00 = 19.00. Cash of 5.00 and 20.00 pays 25.00, leaving 6.00 of
    // change.
    HostItem beans("FEIJAO", "123", 1, 8.00, '2');
    // Paid exactly, or twice in cash with change due on the second.
    HostSale sale(19.00, 0,
                  withChange() ? std::vector<HostPayment>{{1, 0, "", 5.00}, {1, 0, "", 20.00}}
                               : std::vector<HostPayment>{{1, 0, "", 9.00}, {2, 0, "", 10.00}});
    // The sale asks for a linked receipt; the driver opens one as such only after a coupon closed
    // with one to come.
    sale.header().Vinculado = 1;
    const std::string text = "COMPROVANTE";
    return withRetries([&] { return openCoupon(); }) == 0 &&
           withRetries([&] { return sell(rice); }) == 0 &&
           withRetries([&] { return sell(beans); }) == 0 &&
           withRetries([&] { return close(sale); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }) == 0 &&
           withRetries([&] {
             return send(DrvFISCAL_ImprimeTexto, param(text.c_str()), IMP_FIMLINHA);
           }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_FechaNaoFiscal); }) == 0;
  }
};

TEST_P(CouponWalk, NothingDoubledOrLost) {
  ASSERT_EQ(abre(), 0) << errorText();
  // Both payments are named before the counting starts, so these exchanges are not among those
  // given a fault.
  for (std::uint16_t m = 1; m <= 2; ++m) {
    FISCAL_NOMEPAGAMENTO n{m, 0, {}};
    std::strcpy(n.Nome, m == 1 ? "Dinheiro" : "Cartao");
    ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&n)), 1);
  }
  // A walk without faults measures how many exchanges there are and what the day state should look
  // like afterwards.
  const std::size_t before = simulator.requests().size();
  ASSERT_TRUE(walk()) << errorText() << journal();
  const std::size_t exchanges = simulator.requests().size() - before;
  const std::string day = devstat();
  // Guards the loop below, which would pass without testing anything if the count were zero.
  ASSERT_GT(exchanges, 20u);

  for (unsigned at = 1; at <= exchanges; ++at) {
    SCOPED_TRACE(std::string(fault().name) + (withChange() ? " with change" : "") +
                 " at exchange " + std::to_string(at));
    // The simulator keeps its journal through all turns, so each turn compares against counts
    // taken just before it.
    const std::size_t opened = simulator.journalCount("ABRE");
    const std::size_t items = simulator.journalCount("ITEM");
    const std::size_t totals = simulator.journalCount("TOTALIZA");
    const std::size_t payments = simulator.journalCount("PAGTO");
    const std::size_t coupons = simulator.journalCount("CUPOM");
    const std::size_t receipts = simulator.journalCount("VINCULADO");
    const std::size_t closed = simulator.journalCount("FECHA NAOFISCAL");
    const std::size_t reports = simulator.journalCount("RELATORIO");
    const std::uint64_t gt = simulator.grandTotal();
    simulator.inject({fault().kind, sim::kAnyCommand, at, 1, 0, 2000});
    EXPECT_TRUE(walk()) << errorText() << journal();
    // A fault that was not used up must not reach the next turn, where it would strike at the
    // wrong exchange.
    simulator.clearFaults();
    clock.advance(5000);
    EXPECT_EQ(simulator.journalCount("ABRE"), opened + 1);
    EXPECT_EQ(simulator.journalCount("ITEM"), items + 2);
    EXPECT_EQ(simulator.journalCount("TOTALIZA"), totals + 1);
    EXPECT_EQ(simulator.journalCount("PAGTO"), payments + 2);
    EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1);
    EXPECT_EQ(simulator.journalCount("VINCULADO"), receipts + 1);
    EXPECT_EQ(simulator.journalCount("FECHA NAOFISCAL"), closed + 1);
    EXPECT_EQ(simulator.journalCount("RELATORIO"), reports);
    // The total is in cents: 19.00 adds 1900 whether paid exactly or with change.
    EXPECT_EQ(simulator.grandTotal(), gt + 1900);
    EXPECT_FALSE(simulator.couponOpen());
    EXPECT_FALSE(simulator.nonFiscalOpen());
    EXPECT_EQ(devstat(), day);
    // Later turns would start from a printer already in a wrong state, so the first failing
    // exchange ends the test.
    if (HasFailure()) return;
  }
}

// Ten faults, each with and without change, make 20 tests, and each of them walks through every
// exchange.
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

// A power loss cancels the open coupon on the printer: the host hears the
// failure, and the next coupon starts clean.
TEST_F(OpenDayTest, PowerLossMidCoupon) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(openCoupon(), 0);
  HostItem rice("ARROZ", "789", 2, 5.50, '1');
  ASSERT_EQ(sell(rice), 0);
  // Command 63 is the sale of an item, so power fails on the second sale, with one item already on
  // the coupon.
  simulator.inject({sim::FaultKind::kPowerLoss, 63, 1, 1, 0, 3000});
  EXPECT_NE(sell(rice), 0);
  clock.advance(5000);
  EXPECT_EQ(simulator.journalCount("CANCELA CUPOM"), 1u);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  // The amount matches the one item sold before the power loss, so the close is refused for want
  // of a coupon and not for a wrong total.
  HostSale sale(11.00, 0, {{1, 0, "", 11.00}});
  EXPECT_EQ(close(sale), -1) << "no coupon to close";
  ASSERT_EQ(openCoupon(), 0) << errorText();
  ASSERT_EQ(sell(rice), 0);
  ASSERT_EQ(close(sale), 0) << errorText();
  // Only the second coupon was completed; the cancelled one must not count.
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

}  // namespace
}  // namespace mp2550drv
