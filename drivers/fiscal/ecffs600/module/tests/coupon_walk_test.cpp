// A coupon, its linked receipt with lines, a supply and a withdrawal walked
// with one fault at every exchange in turn: after the host's retries the
// printer holds every item, payment, line and document exactly once.
#include <algorithm>
#include <string>

#include "fs600_fixture.h"

namespace fs600drv {
namespace {

// One kind of fault and its readable name, which labels the traces and, with underscores for
// spaces, the test itself.
struct WalkFault {
  const char* name;
  sim::FaultKind kind;
};

class CouponWalk : public Fs600Test, public ::testing::WithParamInterface<WalkFault> {
 protected:
  // Plays the host through a whole round and is true only if every step succeeded in the end; the
  // first step that doesn't stops the chain. Each step is retried on its own, except the text
  // line: it is handed over once, and closing the receipt is what must get it out.
  bool walk() {
    HostItem rice("ARROZ", "789", 2, 5.50, '0');
    HostItem beans("FEIJAO", "123", 1, 8.00, '1');
    // The total is 2 x 5.50 + 8.00 = 19.00, paid in full with modalidade 1. It must not be cash,
    // or no payment would be waiting for the linked receipt opened with kind 2.
    HostSale sale(19.00, 0, {{1, 0, "", 19.00}});
    // The number makes the text differ from that of earlier walks, so the count of printed lines
    // covers the current walk alone.
    const std::string text = "COMPROVANTE " + std::to_string(++walks_);
    const double supply = 30.00;
    FISCAL_SANGRIA out{};
    out.Valores[1] = 20.00;
    return withRetries([&] { return send(DrvFISCAL_Suprimento, param(&supply)); }) == 0 &&
           withRetries([&] { return openCoupon(); }) == 0 &&
           withRetries([&] { return sell(rice); }) == 0 &&
           withRetries([&] { return sell(beans); }) == 0 &&
           withRetries([&] { return close(sale); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_AbreNaoFiscal, 2); }) == 0 &&
           send(DrvFISCAL_ImprimeTexto, param(text.c_str()), IMP_FIMLINHA) == 0 &&
           withRetries([&] { return send(DrvFISCAL_FechaNaoFiscal); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_Sangria, param(&out)); }) == 0;
  }
  unsigned walks_ = 0;
};

// A clean walk first records which exchanges take place, then the walk is repeated once per
// exchange with the fault placed there. The same simulator runs throughout, so the checks look at
// what each walk added, not at absolute counts.
TEST_P(CouponWalk, NothingDoubledOrLost) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(namePayment(1, "CARTAO"), 1);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  // Exchanges of the clean walk, status polls aside.
  std::vector<sim::Fs600Request> exchanges;
  {
    // Requests from opening the day are already in the list; starting here leaves them out, so
    // positions count from the first exchange of the walk.
    const std::size_t before = simulator.requests().size();
    ASSERT_TRUE(walk()) << errorText();
    for (std::size_t i = before; i < simulator.requests().size(); ++i) {
      if (simulator.requests()[i].lead != 0x1D) exchanges.push_back(simulator.requests()[i]);
    }
  }
  // Positions start at 1, which is why the matching request is exchanges[at - 1].
  for (unsigned at = 1; at <= exchanges.size(); ++at) {
    SCOPED_TRACE(std::string(GetParam().name) + " at exchange " + std::to_string(at));
    const std::size_t items = simulator.journalCount("ITEM");
    const std::size_t payments = simulator.journalCount("PAGTO");
    const std::size_t coupons = simulator.journalCount("CUPOM");
    const std::size_t receipts = simulator.journalCount("VINCULADO");
    const std::size_t ended = simulator.journalCount("FECHA VINCULADO");
    const std::size_t opened = simulator.journalCount("ABRE");
    const std::int64_t cashIn = simulator.cashIn();
    const std::int64_t cashOut = simulator.cashOut();
    simulator.inject({GetParam().kind, sim::kAnyCommand, at, 1, 0, 3000});
    EXPECT_TRUE(walk()) << errorText() << journal();
    // Removed even if it never struck, so that it can't reach into the next walk.
    simulator.clearFaults();
    clock.advance(5000);
    EXPECT_EQ(simulator.journalCount("ABRE"), opened + 1);
    // Rice and beans, each once: 3 would mean a retry sold an item twice, 1 that one was lost.
    EXPECT_EQ(simulator.journalCount("ITEM"), items + 2);
    EXPECT_EQ(simulator.journalCount("PAGTO"), payments + 1);
    EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1);
    EXPECT_EQ(simulator.journalCount("VINCULADO"), receipts + 1);
    EXPECT_EQ(simulator.journalCount("FECHA VINCULADO"), ended + 1);
    // Lines whose answer is lost may have printed: no register tells, so
    // the host's retry prints them again rather than lose them.
    const auto& faulted = exchanges[at - 1];
    // Only a printed line whose answer was lost or broken may appear twice. For the other faults,
    // and for a fault on any other exchange, the line must be there exactly once.
    const bool linesInDoubt =
        faulted.letter == 'F' && faulted.number == 213 &&
        (GetParam().kind == sim::FaultKind::kAnswerLost || GetParam().kind == sim::FaultKind::kGap);
    const std::size_t lines = printedWith("COMPROVANTE " + std::to_string(walks_));
    if (linesInDoubt) {
      EXPECT_GE(lines, 1u);
      EXPECT_LE(lines, 2u);
    } else {
      EXPECT_EQ(lines, 1u);
    }
    // The simulator counts in cents, so the supply of 30.00 adds 3000 and the withdrawal of 20.00
    // adds 2000.
    EXPECT_EQ(simulator.cashIn(), cashIn + 3000);
    EXPECT_EQ(simulator.cashOut(), cashOut + 2000);
    EXPECT_EQ(simulator.openDocument(), 0);
    // Stops at the first position that fails, because the next walk relies on the printer being
    // left with no open document and its failures would only echo this one.
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CouponWalk,
                         ::testing::Values(WalkFault{"answer lost", sim::FaultKind::kAnswerLost},
                                           WalkFault{"gap in the answer", sim::FaultKind::kGap},
                                           WalkFault{"garbage", sim::FaultKind::kJunk},
                                           WalkFault{"line dropped", sim::FaultKind::kLineDropped}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // Test names may not contain spaces, so "answer lost" becomes
                           // "answer_lost".
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace fs600drv
