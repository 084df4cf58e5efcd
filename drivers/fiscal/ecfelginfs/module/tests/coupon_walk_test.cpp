// A coupon and its linked receipt walked with one fault at every exchange in
// turn: after the host's retries the printer holds every item, payment and
// document exactly once.
#include <functional>
#include <string>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

// One row of the parameter list. The kind goes to the simulator; the name labels the failure trace
// and, with its blanks replaced, becomes part of the test's name, so no two rows may share it.
struct WalkFault {
  const char* name;
  sim::FaultKind kind;
};

class CouponWalk : public ElginTest, public ::testing::WithParamInterface<WalkFault> {
 protected:
  // Printer and state file both start with the day open, so the walk can begin with a coupon and
  // needs no DrvFISCAL_AbreCaixa.
  CouponWalk() : ElginTest(openDay()) {}
  static sim::Options openDay() {
    sim::Options o;
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[Procomp ECF-300x]\r\nTerminalAberto=1\r\nNReducoes=4\r\n";
  }

  // The walk; false when a step failed for good.
  bool walk() {
    HostItem rice("ARROZ", "789", 2, 5.50, '1');
    HostItem beans("FEIJAO", "123", 1, 8.00, '2');
    // 2 x 5.50 + 1 x 8.00 = 19.00, paid exactly by 9.00 + 10.00, so no change is due.
    HostSale sale(19.00, 0, {{1, 0, "", 9.00}, {2, 0, "", 10.00}});
    const std::string text = "COMPROVANTE";
    // Each step has its own retries, and && stops at the first one that still fails, so no later
    // step is sent on top of a half-done document.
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
  std::size_t exchanges = 0;
  {
    // A faultless walk measures how many requests the steps take. abre() comes before the first
    // count, so its own requests do not stretch the loop below.
    ASSERT_EQ(abre(), 0);
    const std::size_t before = simulator.requests().size();
    ASSERT_TRUE(walk());
    exchanges = simulator.requests().size() - before;
  }
  for (unsigned at = 1; at <= exchanges; ++at) {
    SCOPED_TRACE(std::string(GetParam().name) + " at exchange " + std::to_string(at));
    // The journal grows over all rounds, so each round compares against the counts taken just
    // before it.
    const std::size_t items = simulator.journalCount("ITEM");
    const std::size_t payments = simulator.journalCount("PAGTO");
    const std::size_t coupons = simulator.journalCount("CUPOM");
    const std::size_t receipts = simulator.journalCount("VINCULADO");
    const std::size_t opened = simulator.journalCount("ABRE");
    // The fault strikes once, on whichever command is the at-th after this call.
    simulator.inject({GetParam().kind, sim::kAnyCommand, at, 1, 0, 3000});
    EXPECT_TRUE(walk()) << errorText();
    // A fault that has not fired must not carry over into the next round.
    simulator.clearFaults();
    clock.advance(5000);
    EXPECT_EQ(simulator.journalCount("ABRE"), opened + 1);
    EXPECT_EQ(simulator.journalCount("ITEM"), items + 2);
    EXPECT_EQ(simulator.journalCount("PAGTO"), payments + 2);
    EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1);
    EXPECT_EQ(simulator.journalCount("VINCULADO"), receipts + 1);
    EXPECT_FALSE(simulator.couponOpen());
    EXPECT_FALSE(simulator.nonFiscalOpen());
    // After a bad round the printer may be left with a document open, and later rounds would fail
    // only as a consequence.
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CouponWalk,
    ::testing::Values(WalkFault{"answer lost", sim::FaultKind::kAnswerLost},
                      WalkFault{"ack then silence", sim::FaultKind::kAckThenSilence},
                      WalkFault{"corrupt frame", sim::FaultKind::kBadCheck},
                      WalkFault{"wrong sequence", sim::FaultKind::kWrongSequence},
                      WalkFault{"garbage", sim::FaultKind::kGap},
                      WalkFault{"nak", sim::FaultKind::kNak},
                      WalkFault{"dsr dropped", sim::FaultKind::kDsrLow}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores: "answer lost" becomes
      // "answer_lost".
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace elgindrv
