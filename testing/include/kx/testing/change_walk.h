// A coupon of one item paid once with change due, walked with one fault on
// each of the printer's sends in turn: the send lost, sent late, or sent
// with one byte changed. After the host's retries the coupon is closed, the
// item and the payment are on the printer once each, and the amounts are the
// host's: a payment larger than what is due must never be judged not taken
// and paid again, nor leave a paid coupon that cannot close.
//
// `Fixture` is the driver's FiscalDriverTest, its day open; the family's
// test says how its printer counts items, payments and the grand total:
//
//   class ChangeWalk : public kx::testing::ChangeWalkOf<SwedaTest> {
//     ... the day open, and the four printer... overrides ...
//   };
//   TEST_P(ChangeWalk, PaidOnceWithChange) { walkWithAFaultOnEverySend(); }
//   INSTANTIATE_TEST_SUITE_P(Faults, ChangeWalk, kx::testing::ChangeWalkFaults(),
//                            kx::testing::ChangeWalkFaultName);
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/testing/damaging_link.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing {

struct ChangeWalkFault {
  const char* name;
  DamagingLink::Strike strike;
  std::uint32_t lateMs;
};

// Late by less than any answer time-out, and by more than the longest.
inline auto ChangeWalkFaults() {
  using Strike = DamagingLink::Strike;
  return ::testing::Values(ChangeWalkFault{"lost", Strike::kLost, 0},
                           ChangeWalkFault{"late_2s", Strike::kLate, 2000},
                           ChangeWalkFault{"late_40s", Strike::kLate, 40000},
                           ChangeWalkFault{"damaged", Strike::kDamaged, 0});
}

inline std::string ChangeWalkFaultName(const ::testing::TestParamInfo<ChangeWalkFault>& info) {
  return info.param.name;
}

// The amounts of the payments in a journal whose payment entries read
// "PAGTO <register> <cents>".
inline std::vector<std::int64_t> PaymentsInJournal(const std::vector<std::string>& journal) {
  std::vector<std::int64_t> out;
  for (const auto& e : journal) {
    if (e.rfind("PAGTO ", 0) != 0) continue;
    out.push_back(std::strtoll(e.c_str() + e.rfind(' ') + 1, nullptr, 10));
  }
  return out;
}

template <class Fixture>
class ChangeWalkOf : public Fixture, public ::testing::WithParamInterface<ChangeWalkFault> {
 protected:
  using Fixture::Fixture;

  static constexpr std::int64_t kSaleCents = 1050;
  static constexpr std::int64_t kPaidCents = 2000;

  virtual std::size_t printerItems() const = 0;
  // The amount of every payment the printer registered, in order.
  virtual std::vector<std::int64_t> printerPayments() const = 0;
  virtual bool printerCouponOpen() const = 0;
  virtual std::int64_t printerGrandTotal() const = 0;
  // What opens the day after the driver's opening, where the printer does
  // not start with it open.
  virtual std::int32_t openTheDay() { return 0; }
  // What the printer got, for a failure's message.
  virtual std::string printerTrail() const { return {}; }

  // Two at 5.25, 10.50 in all, paid with 20.00 in cash: 9.50 change.
  bool walk() {
    const HostItem rice("ARROZ", "789", 2, 5.25, 'F');
    const HostSale sale(10.50, 0, {{0, 0, "DINHEIRO", 20.00}});
    return retried([&] { return this->send(DrvFISCAL_AbreCupom); }) == 0 &&
           retried([&] { return this->sell(rice); }) == 0 &&
           retried([&] { return this->close(sale); }) == 0;
  }

  // The host tries a step again while it fails, as the front-end does: three
  // times a second apart, and on while a stalled printer may still be
  // answering what came before (the operator tries again).
  std::int32_t retried(const std::function<std::int32_t()>& step) {
    const std::uint32_t start = this->clock.now();
    std::int32_t r = 0;
    for (int attempt = 0; attempt < 3 || this->clock.now() - start < stallMs_; ++attempt) {
      r = step();
      if (r == 0) return 0;
      this->clock.advance(1000);
    }
    return r;
  }
  std::uint32_t stallMs_ = 0;

  // Walks once to count the printer's sends, then again with each struck.
  void walkWithAFaultOnEverySend() {
    ASSERT_EQ(this->abre(), 0) << this->errorText();
    ASSERT_EQ(openTheDay(), 0) << this->errorText();
    this->line.strike(0, DamagingLink::Strike::kLost);
    ASSERT_TRUE(walk()) << this->errorText();
    const unsigned sends = this->line.sends();
    ASSERT_GT(sends, 0u);
    const ChangeWalkFault fault = this->GetParam();
    for (unsigned at = 1; at <= sends; ++at) {
      SCOPED_TRACE(std::string(fault.name) + " at send " + std::to_string(at));
      const std::size_t items = printerItems();
      const std::size_t payments = printerPayments().size();
      const std::int64_t gt = printerGrandTotal();
      this->line.strike(at, fault.strike, fault.lateMs);
      stallMs_ = fault.lateMs + 10000;
      const std::size_t trailFrom = printerTrail().size();
      const bool walked = walk();
      const std::string error = walked ? std::string() : this->errorText();
      this->line.strike(0, DamagingLink::Strike::kLost);
      this->clock.advance(fault.lateMs + 5000);
      const std::string trail = [&] {
        const std::string all = printerTrail();
        return all.size() >= trailFrom ? all.substr(trailFrom) : all;
      }();
      EXPECT_TRUE(walked) << error << "\n" << trail;
      EXPECT_FALSE(printerCouponOpen()) << trail;
      EXPECT_EQ(printerItems(), items + 1) << trail;
      const std::vector<std::int64_t> paid = printerPayments();
      ASSERT_EQ(paid.size(), payments + 1) << trail;
      EXPECT_EQ(paid.back(), kPaidCents);
      EXPECT_EQ(printerGrandTotal(), gt + kSaleCents) << trail;
      if (this->HasFailure()) return;
    }
  }
};

}  // namespace kx::testing
