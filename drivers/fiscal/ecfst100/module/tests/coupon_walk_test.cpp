// A coupon, a receipt of payment and a management report walked with one
// fault at every exchange in turn: after the host's retries the printer
// holds every item, payment and document exactly once.
#include <functional>
#include <string>

#include "st100_fixture.h"

namespace st100drv {
namespace {

struct WalkFault {
  const char* name;
  sim::FaultKind kind;
};

class CouponWalk : public St100Test, public ::testing::WithParamInterface<WalkFault> {
 protected:
  // With change due the coupon is paid by card, then in cash with 12.50
  // given back.
  bool walk(bool changeDue = false) {
    HostItem rice("ARROZ", "789", 2, 5.50, 'F', 0.50);
    HostItem beans("FEIJAO", "123", 1, 8.00, 'F');
    const std::vector<HostPayment> payments =
        changeDue ? std::vector<HostPayment>{{1, 0, "", 7.50}, {0, 0, "", 22.50}}
                  : std::vector<HostPayment>{{0, 0, "", 10.00}, {1, 0, "", 7.50}};
    HostSale sale(17.50, 0.50, payments, {"OBRIGADO"});
    HostSale receipt(20.00, 0, {{0, 0, "", 20.00}});
    const double received = 20.00;
    const std::string text = "RELATORIO " + std::to_string(++walks_);
    return withRetries([&] { return openCoupon(); }) == 0 &&
           withRetries([&] { return sell(rice); }) == 0 &&
           withRetries([&] { return sell(beans); }) == 0 &&
           withRetries([&] { return close(sale); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_AbreRecebimento); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_ValorRecebimento, param(&received)); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_FechaRecebimento, param(receipt.record())); }) ==
               0 &&
           withRetries([&] { return send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL); }) == 0 &&
           send(DrvFISCAL_ImprimeTexto, param(text.c_str()), IMP_FIMLINHA) == 0 &&
           withRetries([&] { return send(DrvFISCAL_FechaNaoFiscal); }) == 0;
  }
  unsigned walks_ = 0;

  // The walk once whole, then again with one fault at each of its exchanges
  // in turn: every step still done once, nothing doubled or lost.
  void strikeEveryExchange(bool changeDue) {
    ASSERT_EQ(abre(), 0);
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
    std::size_t exchanges = 0;
    {
      const std::size_t before = simulator.requests().size();
      ASSERT_TRUE(walk(changeDue)) << errorText();
      exchanges = simulator.requests().size() - before;
    }
    const char* kinds[] = {"ABRE",      "ITEM",  "DESCONTO ITEM", "DESCONTO 50",
                           "PAGTO",     "CUPOM", "RECEBIMENTO",   "VALOR",
                           "RELATORIO", "FECHA", "CANCELA"};
    const std::size_t expected[] = {1, 2, 1, 1, 3, 1, 1, 1, 1, 2, 0};
    for (unsigned at = 1; at <= exchanges; ++at) {
      SCOPED_TRACE(std::string(GetParam().name) + " at exchange " + std::to_string(at));
      std::size_t counts[std::size(kinds)];
      for (std::size_t k = 0; k < std::size(kinds); ++k)
        counts[k] = simulator.journalCount(kinds[k]);
      const std::uint32_t coo = simulator.coo();
      simulator.inject({GetParam().kind, sim::kAnyCommand, at, 1, 0, 3000});
      EXPECT_TRUE(walk(changeDue)) << errorText() << journal();
      simulator.clearFaults();
      clock.advance(5000);
      for (std::size_t k = 0; k < std::size(kinds); ++k) {
        EXPECT_EQ(simulator.journalCount(kinds[k]), counts[k] + expected[k]) << kinds[k];
      }
      EXPECT_EQ(printedWith("RELATORIO " + std::to_string(walks_)), 1u);
      EXPECT_EQ(simulator.coo(), coo + 3);
      EXPECT_FALSE(simulator.documentOpen());
      EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COO), simulator.coo());
      EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), simulator.grandTotal() / 100.0);
      if (HasFailure()) return;
    }
    EXPECT_NE(devstat().find("TerminalAberto=1"), std::string::npos);
    ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
    EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
  }
};

TEST_P(CouponWalk, NothingDoubledOrLost) { strikeEveryExchange(false); }

// Paid with change due: whichever answer is lost, late or damaged, each
// payment is taken once and the coupon closes.
TEST_P(CouponWalk, PaidWithChangeEachPaymentOnce) { strikeEveryExchange(true); }

INSTANTIATE_TEST_SUITE_P(Faults, CouponWalk,
                         ::testing::Values(WalkFault{"reply_lost", sim::FaultKind::kReplyLost},
                                           WalkFault{"ack_lost", sim::FaultKind::kAckLost},
                                           WalkFault{"bad_sum", sim::FaultKind::kBadSum},
                                           WalkFault{"short_body", sim::FaultKind::kShortBody},
                                           WalkFault{"gap", sim::FaultKind::kGap},
                                           WalkFault{"noise", sim::FaultKind::kNoise},
                                           WalkFault{"silence", sim::FaultKind::kSilence},
                                           WalkFault{"line_dropped", sim::FaultKind::kLineDropped}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace st100drv
