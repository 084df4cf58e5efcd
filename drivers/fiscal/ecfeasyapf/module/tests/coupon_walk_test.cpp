// A coupon and its linked receipt walked with one fault at every exchange in
// turn: after the host's retries the printer holds every item, payment and
// document exactly once, and the driver's counts and day state agree.
#include <functional>
#include <string>

#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

struct WalkFault {
  const char* name;
  sim::FaultKind kind;
  const char* text;
};

class CouponWalk : public QuattroTest, public ::testing::WithParamInterface<WalkFault> {
 protected:
  CouponWalk() : QuattroTest(openDay()) {}
  static sim::Options openDay() {
    sim::Options o = quattro();
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[Quattro V01.02]\r\nTerminalAberto=1\r\nNOrdemInicial=1\r\n";
  }

  // The host tries a step again while it fails, as the front-end does.
  std::int32_t withRetries(const std::function<std::int32_t()>& step) {
    std::int32_t r = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      r = step();
      if (r == 0) return 0;
      clock.advance(1000);
    }
    return r;
  }

  std::size_t linkedReceipts() const {
    std::size_t n = 0;
    for (const auto& e : simulator.journal())
      if (e.kind == Kind::kLine && e.text.rfind("VINCULADO ", 0) == 0) ++n;
    return n;
  }

  // The walk; false when a step failed for good.
  bool walk() {
    HostItem rice("ARROZ", "789", 2, 5.50, '1');
    HostItem beans("FEIJAO", "123", 1, 8.00, '2', 0.50);
    HostSale sale(18.00, 0.50, {{0, 0, "", 9.00}, {2, 0, "", 9.00}});
    sale.header().Vinculado = 1;
    const std::string text = "COMPROVANTE";
    return withRetries([&] { return send(DrvFISCAL_AbreCupom); }) == 0 &&
           withRetries([&] { return sell(rice); }) == 0 &&
           withRetries([&] { return sell(beans); }) == 0 &&
           withRetries([&] { return close(sale); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }) == 0 &&
           withRetries([&] { return printText(text.c_str()); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_FechaNaoFiscal); }) == 0;
  }
};

TEST_P(CouponWalk, NothingDoubledOrLost) {
  ASSERT_EQ(abre(), 0) << errorText();
  const std::size_t before = simulator.received().size();
  ASSERT_TRUE(walk()) << errorText();
  const std::size_t exchanges = simulator.received().size() - before;
  for (unsigned at = 1; at <= exchanges; ++at) {
    SCOPED_TRACE(std::string(GetParam().name) + " at exchange " + std::to_string(at));
    const std::size_t items = simulator.count(Kind::kItem);
    const std::size_t payments = simulator.count(Kind::kPayment);
    const std::size_t discounts = simulator.count(Kind::kDiscount);
    const std::size_t coupons = simulator.count(Kind::kDocument, " VENDAS ");
    const std::size_t receipts = simulator.count(Kind::kDocument, "N.FISCAL");
    const std::size_t linked = linkedReceipts();
    const std::size_t readings = simulator.count(Kind::kDocument, "LEIT. X ");
    const auto gt = simulator.value("GT");
    simulator.clearFaults();  // occurrences count from here
    simulator.inject({GetParam().kind, sim::kAnyCommand, at, 1, GetParam().text, 3000});
    EXPECT_TRUE(walk()) << errorText();
    simulator.clearFaults();
    clock.advance(5000);
    EXPECT_EQ(simulator.count(Kind::kItem), items + 2);
    EXPECT_EQ(simulator.count(Kind::kPayment), payments + 2);
    EXPECT_EQ(simulator.count(Kind::kDiscount), discounts + 2);
    EXPECT_EQ(simulator.count(Kind::kDocument, " VENDAS "), coupons + 1);
    EXPECT_EQ(simulator.count(Kind::kDocument, "N.FISCAL"), receipts + 1);
    EXPECT_EQ(linkedReceipts(), linked + 1);
    EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), readings);
    EXPECT_EQ(simulator.value("GT"), gt + 1800);
    EXPECT_FALSE(simulator.documentOpen());
    EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
    EXPECT_EQ(readRegister(TIPOREG_COO), simulator.value("COO"));
    EXPECT_TRUE(dayOpenInDevstat()) << devstat();
    EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CouponWalk,
    ::testing::Values(WalkFault{"answer lost", sim::FaultKind::kAnswerLost, ""},
                      WalkFault{"broken answer", sim::FaultKind::kBrokenStart, ""},
                      WalkFault{"garbage", sim::FaultKind::kJunk, "\x15\x80XYZ"},
                      // This printer's exchange does not look at DSR.
                      WalkFault{"dsr dropped", sim::FaultKind::kDsrLow, ""},
                      WalkFault{"power lost", sim::FaultKind::kPowerLost, ""}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace quattrodrv
