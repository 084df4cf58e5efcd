// A coupon and its linked receipt walked with one fault at every exchange in
// turn, for both printers of the "ESC ." protocol: after the host's retries
// the printer holds every item, payment and document exactly once, and the
// driver's counts and day state agree. `Fixture` is the driver's fixture.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/ifs_simulator.h"

namespace kx::testing::ifs {

struct WalkFault {
  const char* name;
  FaultKind kind;
  const char* text;
};

// The faults struck at each exchange (the Quattro's exchange does not look at
// DSR, so a dropped DSR must not stop it either).
inline auto WalkFaults() {
  return ::testing::Values(WalkFault{"answer lost", FaultKind::kAnswerLost, ""},
                           WalkFault{"broken answer", FaultKind::kBrokenStart, ""},
                           WalkFault{"garbage", FaultKind::kJunk, "\x15\x80XYZ"},
                           WalkFault{"dsr dropped", FaultKind::kDsrLow, ""},
                           WalkFault{"power lost", FaultKind::kPowerLost, ""});
}

inline std::string WalkFaultName(const ::testing::TestParamInfo<WalkFault>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

template <class Fixture>
class CouponWalkOf : public Fixture, public ::testing::WithParamInterface<WalkFault> {
 protected:
  using Kind = JournalEntry::Kind;
  using Fixture::Fixture;

  // The host tries a step again while it fails, as the front-end does.
  std::int32_t withRetries(const std::function<std::int32_t()>& step) {
    std::int32_t r = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      r = step();
      if (r == 0) return 0;
      this->clock.advance(1000);
    }
    return r;
  }

  std::size_t linkedReceipts() const {
    std::size_t n = 0;
    for (const auto& e : this->simulator.journal())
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
    return withRetries([&] { return this->send(DrvFISCAL_AbreCupom); }) == 0 &&
           withRetries([&] { return this->sell(rice); }) == 0 &&
           withRetries([&] { return this->sell(beans); }) == 0 &&
           withRetries([&] { return this->close(sale); }) == 0 &&
           withRetries([&] { return this->send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }) ==
               0 &&
           withRetries([&] { return this->printText(text.c_str()); }) == 0 &&
           withRetries([&] { return this->send(DrvFISCAL_FechaNaoFiscal); }) == 0;
  }

  // Walks once to count the exchanges, then again with the fault at each.
  void walkWithAFaultAtEveryExchange() {
    auto& simulator = this->simulator;
    ASSERT_EQ(this->abre(), 0) << this->errorText();
    const std::size_t before = simulator.received().size();
    ASSERT_TRUE(walk()) << this->errorText();
    const std::size_t exchanges = simulator.received().size() - before;
    for (unsigned at = 1; at <= exchanges; ++at) {
      SCOPED_TRACE(std::string(this->GetParam().name) + " at exchange " + std::to_string(at));
      const std::size_t items = simulator.count(Kind::kItem);
      const std::size_t payments = simulator.count(Kind::kPayment);
      const std::size_t discounts = simulator.count(Kind::kDiscount);
      const std::size_t coupons = simulator.count(Kind::kDocument, " VENDAS ");
      const std::size_t receipts = simulator.count(Kind::kDocument, "N.FISCAL");
      const std::size_t linked = linkedReceipts();
      const std::size_t readings = simulator.count(Kind::kDocument, "LEIT. X ");
      const auto gt = simulator.value("GT");
      simulator.clearFaults();  // occurrences count from here
      simulator.inject({this->GetParam().kind, kAnyCommand, at, 1, this->GetParam().text, 3000});
      EXPECT_TRUE(walk()) << this->errorText();
      simulator.clearFaults();
      this->clock.advance(5000);
      EXPECT_EQ(simulator.count(Kind::kItem), items + 2);
      EXPECT_EQ(simulator.count(Kind::kPayment), payments + 2);
      EXPECT_EQ(simulator.count(Kind::kDiscount), discounts + 2);
      EXPECT_EQ(simulator.count(Kind::kDocument, " VENDAS "), coupons + 1);
      EXPECT_EQ(simulator.count(Kind::kDocument, "N.FISCAL"), receipts + 1);
      EXPECT_EQ(linkedReceipts(), linked + 1);
      EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), readings);
      EXPECT_EQ(simulator.value("GT"), gt + 1800);
      EXPECT_FALSE(simulator.documentOpen());
      EXPECT_EQ(this->readRegister(TIPOREG_ITENS), 0);
      EXPECT_EQ(this->readRegister(TIPOREG_COO), simulator.value("COO"));
      EXPECT_TRUE(this->dayOpenInDevstat()) << this->devstat();
      EXPECT_EQ(this->send(DrvFISCAL_Estado), TERMINAL_ABERTO);
      if (this->HasFailure()) return;
    }
  }
};

}  // namespace kx::testing::ifs
