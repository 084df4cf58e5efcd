// A coupon and its linked receipt walked with one fault at every exchange in
// turn: after the host's retries the printer holds every item, payment and
// document exactly once.
#include <string>

#include "fs345_fixture.h"

namespace fs345drv {
namespace {

// Walks one coupon and its linked receipt from opening to end, first cleanly to count the
// exchanges, then once for each exchange with a fault placed there. WalkFault pairs a fault kind
// with the name shown in the test's output. Every step runs through withRetries as a host would
// repeat it, and the simulator's journal then shows whether anything was registered twice or lost.
struct WalkFault {
  const char* name;
  sim::FaultKind kind;
};

class CouponWalk : public Fs345Test, public ::testing::WithParamInterface<WalkFault> {
 protected:
  CouponWalk() : Fs345Test(openDay()) {}
  // Static because the base constructor receives its result before this object's own part exists.
  static sim::Options openDay() {
    sim::Options o;
    o.dayOpen = true;
    return o;
  }
  // The driver's saved day must agree with the simulator's open day, or the coupon would not start
  // from a consistent state.
  std::string devstatIni() const override {
    return "[Daruma FS-345]\r\nTerminalAberto=1\r\nNReducoes=4\r\n";
  }

  // The walk; false when a step failed for good.
  bool walk() {
    HostItem rice("ARROZ", "789", 2, 5.50, '1');
    HostItem beans("FEIJAO", "123", 1, 8.00, '2');
    // 2 x 5.50 and 8.00 make 19.00, paid as 9.00 and 10.00, so there is no change to account for.
    HostSale sale(19.00, 0, {{1, 0, "", 9.00}, {2, 0, "", 10.00}});
    const std::string text = "COMPROVANTE";
    // The chain stops at the first step that still fails after its retries. The receipt must
    // follow the closed coupon, to which kind 2 links it.
    return withRetries([&] { return openCoupon(); }) == 0 &&
           withRetries([&] { return sell(rice); }) == 0 &&
           withRetries([&] { return sell(beans); }) == 0 &&
           withRetries([&] { return close(sale); }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_AbreNaoFiscal, 2); }) == 0 &&
           withRetries([&] {
             return send(DrvFISCAL_ImprimeTexto, param(text.c_str()), IMP_FIMLINHA);
           }) == 0 &&
           withRetries([&] { return send(DrvFISCAL_FechaNaoFiscal); }) == 0;
  }
};

TEST_P(CouponWalk, NothingDoubledOrLost) {
  // Exchanges of the clean walk, status polls aside.
  std::size_t exchanges = 0;
  {
    ASSERT_EQ(abre(), 0);
    const std::size_t before = simulator.requests().size();
    ASSERT_TRUE(walk());
    for (std::size_t i = before; i < simulator.requests().size(); ++i) {
      // Command 255 is the status poll; it is left out of the count that sets the number of
      // rounds.
      exchanges += simulator.requests()[i].command != 255;
    }
  }
  for (unsigned at = 1; at <= exchanges; ++at) {
    SCOPED_TRACE(std::string(GetParam().name) + " at exchange " + std::to_string(at));
    // The journal keeps growing over the rounds, so each round compares with counts taken at its
    // own start.
    const std::size_t items = simulator.journalCount("ITEM");
    const std::size_t payments = simulator.journalCount("PAGTO");
    const std::size_t coupons = simulator.journalCount("CUPOM");
    const std::size_t receipts = simulator.journalCount("VINCULADO");
    const std::size_t opened = simulator.journalCount("ABRE");
    // One fault of the tested kind, on whichever command is the exchange numbered at, counted from
    // 1.
    simulator.inject({GetParam().kind, sim::kAnyCommand, at, 1, 0, 3000});
    EXPECT_TRUE(walk()) << errorText();
    simulator.clearFaults();
    clock.advance(5000);
    EXPECT_EQ(simulator.journalCount("ABRE"), opened + 1);
    EXPECT_EQ(simulator.journalCount("ITEM"), items + 2);
    EXPECT_EQ(simulator.journalCount("PAGTO"), payments + 2);
    EXPECT_EQ(simulator.journalCount("CUPOM"), coupons + 1);
    EXPECT_EQ(simulator.journalCount("VINCULADO"), receipts + 1);
    EXPECT_EQ(simulator.doc(), sim::Doc::kNone);
    // A failed round may leave a document open, which would make the following rounds fail for no
    // reason of their own.
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CouponWalk,
                         ::testing::Values(WalkFault{"answer lost", sim::FaultKind::kAnswerLost},
                                           WalkFault{"corrupt answer", sim::FaultKind::kGap},
                                           WalkFault{"garbage", sim::FaultKind::kJunk},
                                           WalkFault{"line dropped", sim::FaultKind::kLineDropped}),
                         [](const auto& info) {
                           // GoogleTest does not accept blanks in the names of parameterised
                           // tests: "answer lost" becomes "answer_lost".
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace fs345drv
