// A whole coupon with one fault at every exchange in turn: after the host's
// retries the printer holds every item, payment and document once.
#include <algorithm>
#include <functional>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

class CouponWalk : public ElginTest {
 protected:
  // The host's way: a failed message is sent again, a few times.
  std::int32_t retried(const std::function<std::int32_t()>& message) {
    std::int32_t r = -1;
    for (int i = 0; i < 3 && r != 0; ++i) r = message();
    return r;
  }

  // With change due the coupon is paid by card, then in cash with 14.00
  // given back.
  void coupon(bool changeDue = false) {
    ASSERT_EQ(retried([&] { return send(DrvFISCAL_AbreCupom); }), 0) << errorText();
    const HostItem rice("ARROZ", "1", 2, 5.0, '1');
    const HostItem beans("FEIJAO", "2", 1, 8.0, '1', 1.0);
    ASSERT_EQ(retried([&] { return sell(rice); }), 0) << errorText();
    ASSERT_EQ(retried([&] { return sell(beans); }), 0) << errorText();
    const std::vector<HostPayment> payments =
        changeDue ? std::vector<HostPayment>{{2, 0, "Cartao", 6.0}, {0, 0, "Dinheiro", 24.0}}
                  : std::vector<HostPayment>{{0, 0, "Dinheiro", 10.0}, {2, 0, "Cartao", 6.0}};
    const HostSale sale(16.0, 1.0, payments);
    ASSERT_EQ(retried([&] { return close(sale); }), 0) << errorText();
  }
};

TEST_F(CouponWalk, EveryExchangeSurvivesEachFault) {
  openDay();
  const std::size_t before = simulator.commandsRun().size();
  coupon();
  const std::size_t exchanges = simulator.commandsRun().size() - before;
  ASSERT_GT(exchanges, 8u);

  const sim::FaultKind kinds[] = {sim::FaultKind::kReplyLost,     sim::FaultKind::kBadLength,
                                  sim::FaultKind::kJunk,          sim::FaultKind::kGap,
                                  sim::FaultKind::kWrongSequence, sim::FaultKind::kLineDead};
  for (sim::FaultKind kind : kinds) {
    for (unsigned at = 1; at <= exchanges; ++at) {
      SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(kind) << " at " << at);
      const auto journalBefore = simulator.journal().size();
      simulator.clearFaults();
      sim::Fault f{kind, "", 0, 1, 0, kind == sim::FaultKind::kLineDead ? 1200u : 300u};
      // Counted from here: the nth new request of any command.
      f.occurrence = static_cast<unsigned>(simulator.commandsRun().size()) + at;
      simulator.inject(f);
      coupon();
      std::vector<std::string> j(
          simulator.journal().begin() + static_cast<std::ptrdiff_t>(journalBefore),
          simulator.journal().end());
      const auto count = [&j](const std::string& start) {
        return std::count_if(j.begin(), j.end(),
                             [&](const std::string& e) { return e.rfind(start, 0) == 0; });
      };
      EXPECT_EQ(count("cupom aberto"), 1);
      EXPECT_EQ(count("item "), 2);
      EXPECT_EQ(count("desconto"), 2);
      EXPECT_EQ(count("pagamento "), 2);
      EXPECT_EQ(count("cupom encerrado"), 1);
      EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
      if (HasFailure()) return;
    }
  }
}

// Paid with change due: whichever answer is lost, comes after the wait or
// comes damaged, each payment is taken once and the coupon closes.
TEST_F(CouponWalk, PaidWithChangeEachPaymentOnce) {
  openDay();
  const std::size_t before = simulator.commandsRun().size();
  coupon(true);
  const std::size_t exchanges = simulator.commandsRun().size() - before;
  ASSERT_GT(exchanges, 8u);
  struct Kind {
    sim::FaultKind kind;
    std::uint32_t durationMs;
  };
  const Kind kinds[] = {{sim::FaultKind::kReplyLost, 300},
                        {sim::FaultKind::kSlow, 6000},  // after the 5 s wait
                        {sim::FaultKind::kBadLength, 300}};
  for (const Kind& k : kinds) {
    for (unsigned at = 1; at <= exchanges; ++at) {
      SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(k.kind) << " at " << at);
      const auto journalBefore = simulator.journal().size();
      simulator.clearFaults();
      sim::Fault f{k.kind, "", 0, 1, 0, k.durationMs};
      f.occurrence = static_cast<unsigned>(simulator.commandsRun().size()) + at;
      simulator.inject(f);
      coupon(true);
      clock.advance(7000);
      const std::vector<std::string> j(
          simulator.journal().begin() + static_cast<std::ptrdiff_t>(journalBefore),
          simulator.journal().end());
      EXPECT_EQ(std::count(j.begin(), j.end(), "pagamento 1 6"), 1);
      EXPECT_EQ(std::count(j.begin(), j.end(), "pagamento 0 24"), 1);
      EXPECT_EQ(std::count(j.begin(), j.end(), "cupom encerrado"), 1);
      EXPECT_FALSE(simulator.couponOpen());
      if (HasFailure()) return;
    }
  }
}

// A power loss cancels the printer's open coupon. The host's retries of the
// message cannot bring it back; the host then sees no coupon open (or
// cancels what is left) and starts the coupon over. The coupon the printer
// ends with must be whole and once, and the driver's counts must start
// afresh with it.
class PowerWalk : public CouponWalk {
 protected:
  // The coupon as the host runs it: empty when it went through.
  std::string hostCoupon() {
    const HostItem rice("ARROZ", "1", 2, 5.0, '1');
    const HostItem beans("FEIJAO", "2", 1, 8.0, '1', 1.0);
    const HostSale sale(16.0, 1.0, {{0, 0, "Dinheiro", 10.0}, {2, 0, "Cartao", 6.0}});
    const std::function<std::int32_t()> steps[] = {
        [&] { return send(DrvFISCAL_AbreCupom); }, [&] { return sell(rice); },
        [&] { return sell(beans); }, [&] { return close(sale); }};
    for (const auto& step : steps) {
      if (retried(step) != 0) return errorText();
    }
    return "";
  }
};

TEST_F(PowerWalk, APowerLossAnywhereLeavesOneWholeCoupon) {
  openDay();
  const std::size_t before = simulator.commandsRun().size();
  ASSERT_EQ(hostCoupon(), "");
  const std::size_t exchanges = simulator.commandsRun().size() - before;

  for (unsigned at = 1; at <= exchanges; ++at) {
    SCOPED_TRACE(::testing::Message() << "power lost at " << at);
    const auto journalBefore = simulator.journal().size();
    simulator.clearFaults();
    sim::Fault f{sim::FaultKind::kPowerLost, "", 0, 1, 0, 1200u};
    f.occurrence = static_cast<unsigned>(simulator.commandsRun().size()) + at;
    simulator.inject(f);
    std::string failure = hostCoupon();
    for (int restart = 0; !failure.empty() && restart < 2; ++restart) {
      if (send(DrvFISCAL_Estado) == TERMINAL_VENDAEMANDAMENTO) {
        double out = 0;
        ASSERT_EQ(retried([&] { return send(DrvFISCAL_CancelaCupom, param(&out)); }), 0)
            << errorText();
      }
      failure = hostCoupon();
    }
    ASSERT_EQ(failure, "");
    const auto& all = simulator.journal();
    auto from = all.begin() + static_cast<std::ptrdiff_t>(journalBefore);
    // The coupon that counts is the last one opened.
    for (auto e = from; e != all.end(); ++e) {
      if (e->rfind("cupom aberto", 0) == 0) from = e;
    }
    const std::vector<std::string> j(from, all.end());
    const auto count = [&j](const std::string& start) {
      return std::count_if(j.begin(), j.end(),
                           [&](const std::string& e) { return e.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("item "), 2);
    EXPECT_EQ(count("desconto"), 2);
    EXPECT_EQ(count("pagamento "), 2);
    EXPECT_EQ(count("cupom encerrado"), 1);
    EXPECT_FALSE(simulator.couponOpen());
    EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
    if (HasFailure()) return;
  }
  // The walk struck coupons the printer was holding, not only the gaps
  // between them.
  EXPECT_GT(journalCount("cancelado por queda de energia"), 2u);
}

}  // namespace
}  // namespace elgindrv
