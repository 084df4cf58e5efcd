// A whole coupon walked with a fault injected at every exchange in turn:
// whatever the line does, the host retries as the message set allows and
// the printer's journal holds every item, payment and document once.
#include <map>

#include "dataregis_fixture.h"

namespace dataregisdrv {
namespace {

constexpr int kHostTries = 4;
constexpr std::uint32_t kHostPauseMs = 1500;

struct Counts {
  std::size_t items, cancelled, payments, coupons, closed, receipts;
  std::int64_t paidCents;
  bool operator==(const Counts&) const = default;
};

class CouponWalkTest : public DataregisTest {
 protected:
  Counts counts() const {
    std::int64_t paid = 0;
    for (const auto& e : simulator.journal()) {
      if (e.kind == Kind::kPayment) paid += e.cents;
    }
    return {simulator.count(Kind::kItem),
            simulator.count(Kind::kItemCancelled),
            simulator.count(Kind::kPayment),
            simulator.count(Kind::kDocument, "CUPOM FISCAL"),
            simulator.count(Kind::kDocument, "FIM CUPOM"),
            simulator.count(Kind::kDocument, "COMPROVANTE VINCULADO"),
            paid};
  }

  // The host's way: a message that fails is sent again a little later, a
  // few times.
  std::int32_t retried(const std::function<std::int32_t()>& send, std::int32_t alsoDone = 0) {
    std::int32_t r = -1;
    for (int i = 0; i < kHostTries; ++i) {
      if (i > 0) clock.advance(kHostPauseMs);
      r = send();
      if (r == 0 || (alsoDone != 0 && r == alsoDone)) return 0;
    }
    return r;
  }

  // One coupon: three items, the last cancelled, a subtotal discount, two
  // payments of which the last leaves change due (14.00 for 9.00), and its
  // linked receipt.
  void walkCoupon() {
    const HostItem bread("PAO", "1", 2, 3.00, '1');
    const HostItem milk("LEITE", "2", 1, 4.00, '2');
    const HostItem cake("BOLO", "3", 1, 5.00, 'F');
    HostSale sale(9.00, 1.00, {{3, 0, "CARTAO", 4.00}, {1, 0, "DINHEIRO", 10.00}});
    sale.header().Vinculado = 1;
    double out = 0;
    EXPECT_EQ(retried([&] { return send(DrvFISCAL_AbreCupom); }), 0) << errorText();
    for (const HostItem* item : {&bread, &milk, &cake}) {
      EXPECT_EQ(retried([&] { return sell(*item); }), 0) << item->name << ": " << errorText();
    }
    EXPECT_EQ(retried([&] { return send(DrvFISCAL_CancelaItem, param(&out)); }), 0) << errorText();
    EXPECT_EQ(retried([&] { return close(sale); }), 0) << errorText();
    EXPECT_EQ(retried([&] { return send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }), 0)
        << errorText();
    retried([&] { return send(DrvFISCAL_ImprimeTexto, param("VIA DO CLIENTE"), IMP_FIMLINHA); });
    EXPECT_EQ(retried([&] { return send(DrvFISCAL_FechaNaoFiscal); }, DRVRET_BLOQUEADO), 0)
        << errorText();
  }
};

TEST_F(CouponWalkTest, EveryFaultAtEveryExchangeLeavesEachRecordOnce) {
  openDay();
  // A clean coupon first: how many exchanges it takes.
  const unsigned start = simulator.newFrames();
  walkCoupon();
  const unsigned exchanges = simulator.newFrames() - start;
  ASSERT_GT(exchanges, 10u);
  const Counts one = counts();
  ASSERT_EQ(one, (Counts{3, 1, 2, 1, 1, 1, 1400}));

  const struct {
    sim::FaultKind kind;
    const char* name;
  } faults[] = {
      {sim::FaultKind::kAnswerLost, "answer lost"},
      {sim::FaultKind::kBadAnswerByte, "bad answer byte"},
      {sim::FaultKind::kBadBlock, "bad block"},
      {sim::FaultKind::kCutAnswer, "cut answer"},
      {sim::FaultKind::kGarbage, "garbage"},
      {sim::FaultKind::kBabbleAfterBlock, "late end of a block"},
      {sim::FaultKind::kDsrLow, "DSR dropped"},
      {sim::FaultKind::kPowerLost, "power lost"},
  };
  std::size_t walked = 1;
  for (const auto& fault : faults) {
    for (unsigned at = 1; at <= exchanges; ++at) {
      SCOPED_TRACE(std::string(fault.name) + " at exchange " + std::to_string(at));
      simulator.clearFaults();
      sim::Fault f;
      f.kind = fault.kind;
      f.occurrence = simulator.newFrames() + at;
      f.times = 1;
      f.durationMs = 2000;
      simulator.inject(f);
      walkCoupon();
      ++walked;
      const Counts now = counts();
      const Counts expected{one.items * walked,
                            one.cancelled * walked,
                            one.payments * walked,
                            one.coupons * walked,
                            one.closed * walked,
                            one.receipts * walked,
                            one.paidCents * static_cast<std::int64_t>(walked)};
      ASSERT_EQ(now, expected);
      ASSERT_EQ(simulator.state(), 'O');
      ASSERT_EQ(readRegister(TIPOREG_ITENS), 0);
    }
  }
  simulator.clearFaults();
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), static_cast<double>(simulator.value("GT")) / 100);
  EXPECT_TRUE(dayOpenInDevstat());
}

}  // namespace
}  // namespace dataregisdrv
