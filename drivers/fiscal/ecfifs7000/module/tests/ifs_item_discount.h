// An item the printer takes and whose discount it then refuses for good,
// for both printers of the "ESC ." protocol: the host is told the item
// failed, so whatever it does next the printer's coupon must hold only what
// the host believes it sold, and the host's retry must not sell it twice.
// `Fixture` is the driver's fixture.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/module_host.h"

namespace kx::testing::ifs {

template <class Fixture>
class ItemDiscountOf : public Fixture {
 protected:
  using Kind = JournalEntry::Kind;
  using Fixture::Fixture;

  // This printer's refusal of a discount.
  virtual std::string discountRefusal() const = 0;

  HostItem rice{"ARROZ", "1", 1, 10.00, 'F'};
  HostItem beans{"FEIJAO", "2", 1, 8.00, 'F', 0.50};
  HostItem oil{"OLEO", "3", 1, 5.00, 'F'};

  void openCoupon() {
    this->openDay();
    ASSERT_EQ(this->send(DrvFISCAL_AbreCupom), 0) << this->errorText();
  }
  // The printer takes the beans and refuses their discount, every time.
  void beansWithoutTheirDiscount() {
    this->simulator.clearFaults();
    this->simulator.inject({FaultKind::kRefuse, 2, 1, 1000, discountRefusal()});
    EXPECT_NE(this->sell(beans), 0);
    EXPECT_NE(this->sell(beans), 0);
    this->simulator.clearFaults();
  }
  std::size_t itemRequests(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& r : this->requestsOf("01"))
      if (r.find(name + " ") != std::string::npos) ++n;
    return n;
  }
  std::int32_t cancelNumber(unsigned number) {
    FISCAL_ITEM item{};
    item.NumItem = static_cast<decltype(item.NumItem)>(number);
    return this->send(DrvFISCAL_CancelaItemNumero, kx::testing::param(&item));
  }

  // The retry after the discount failed sends the discount alone.
  void retriedItemSendsOnlyItsDiscount() {
    openCoupon();
    beansWithoutTheirDiscount();
    ASSERT_EQ(this->sell(beans), 0) << this->errorText();
    EXPECT_EQ(itemRequests("FEIJAO"), 1u);
    EXPECT_EQ(this->simulator.count(Kind::kItem, "FEIJAO"), 1u);
    EXPECT_EQ(this->simulator.count(Kind::kDiscount), 1u);
    EXPECT_EQ(this->simulator.count(Kind::kItemCancelled), 0u);
    EXPECT_EQ(this->simulator.value("SUBTOTAL"), 750);
    EXPECT_EQ(this->readRegister(TIPOREG_ITENS), 1);
    double value = 0;
    ASSERT_EQ(this->send(DrvFISCAL_CancelaItem, kx::testing::param(&value)), 0)
        << this->errorText();
    EXPECT_DOUBLE_EQ(value, 7.50);
    EXPECT_EQ(this->simulator.value("SUBTOTAL"), 0);
  }

  // The discount ran but its answer was lost and the printer stayed silent
  // to the status read that would have told: the retry finds the printer's
  // count moved on by the discount and sends nothing again.
  void retryAfterALostDiscountAnswerSendsNothing() {
    openCoupon();
    this->simulator.clearFaults();  // occurrences count from here
    this->simulator.inject({FaultKind::kAnswerLost, 2, 1, 1});
    this->simulator.inject({FaultKind::kSilent, 23, 1, 1000});
    EXPECT_NE(this->sell(beans), 0);
    this->simulator.clearFaults();
    const auto discounts = this->requestsOf("02").size();
    ASSERT_EQ(this->sell(beans), 0) << this->errorText();
    EXPECT_EQ(this->requestsOf("02").size(), discounts);
    EXPECT_EQ(itemRequests("FEIJAO"), 1u);
    EXPECT_EQ(this->simulator.count(Kind::kDiscount), 1u);
    EXPECT_EQ(this->simulator.value("SUBTOTAL"), 750);
    EXPECT_EQ(this->readRegister(TIPOREG_ITENS), 1);
  }

  // The host gives the item up and goes on: the item leaves the printer's
  // coupon before the next step, which then does what the host meant.
  void abandonedItemLeavesTheCoupon() {
    enum class Next { kAnotherItem, kCancelLast, kCancelFirstByNumber, kClose };
    struct Case {
      const char* name;
      Next next;
      std::int64_t subtotal;  // the coupon on the printer after the step
      std::int32_t items;     // TIPOREG_ITENS after the step
    };
    const Case cases[] = {{"another item", Next::kAnotherItem, 1500, 2},
                          {"cancel the last item", Next::kCancelLast, 0, 1},
                          {"cancel item 1", Next::kCancelFirstByNumber, 0, 1},
                          {"close", Next::kClose, 0, 0}};
    this->openDay();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const auto gt = this->simulator.value("GT");
      const auto cancelled = this->simulator.count(Kind::kItemCancelled, "FEIJAO");
      ASSERT_EQ(this->send(DrvFISCAL_AbreCupom), 0) << this->errorText();
      ASSERT_EQ(this->sell(rice), 0) << this->errorText();
      beansWithoutTheirDiscount();
      double value = 0;
      switch (c.next) {
        case Next::kAnotherItem:
          EXPECT_EQ(this->sell(oil), 0) << this->errorText();
          break;
        case Next::kCancelLast:
          EXPECT_EQ(this->send(DrvFISCAL_CancelaItem, kx::testing::param(&value)), 0)
              << this->errorText();
          EXPECT_DOUBLE_EQ(value, 10.00);
          break;
        case Next::kCancelFirstByNumber:
          EXPECT_EQ(cancelNumber(1), 0) << this->errorText();
          break;
        case Next::kClose:
          EXPECT_EQ(this->close(HostSale(10.00, 0, {{0, 0, "", 10.00}})), 0) << this->errorText();
          EXPECT_EQ(this->simulator.value("GT"), gt + 1000);
          break;
      }
      EXPECT_EQ(this->simulator.count(Kind::kItem, "FEIJAO"), cancelled + 1);
      EXPECT_EQ(this->simulator.count(Kind::kItemCancelled, "FEIJAO"), cancelled + 1);
      EXPECT_EQ(this->simulator.count(Kind::kDiscount), 0u);
      if (c.next != Next::kClose) {
        EXPECT_EQ(this->simulator.value("SUBTOTAL"), c.subtotal);
      }
      EXPECT_EQ(this->readRegister(TIPOREG_ITENS), c.items);
      if (c.next != Next::kClose) {
        value = 0;
        ASSERT_EQ(this->send(DrvFISCAL_CancelaCupom, kx::testing::param(&value)), 0)
            << this->errorText();
      }
      this->clock.advance(5000);
      ASSERT_FALSE(this->simulator.documentOpen());
      if (this->HasFailure()) return;
    }
  }

  // The cancelled item keeps its number on the printer: the host's item 2
  // is the printer's item 3.
  void hostNumbersSkipTheCancelledItem() {
    openCoupon();
    ASSERT_EQ(this->sell(rice), 0) << this->errorText();
    beansWithoutTheirDiscount();
    ASSERT_EQ(this->sell(oil), 0) << this->errorText();
    ASSERT_EQ(cancelNumber(2), 0) << this->errorText();
    EXPECT_EQ(this->simulator.count(Kind::kItemCancelled, "OLEO"), 1u);
    EXPECT_EQ(this->simulator.count(Kind::kItemCancelled, "ARROZ"), 0u);
    EXPECT_EQ(this->simulator.value("SUBTOTAL"), 1000);
  }
};

}  // namespace kx::testing::ifs

// The tests of ItemDiscountOf for a driver's `Suite` (derived from it).
#define KX_IFS_ITEM_DISCOUNT_TESTS(Suite)                                                     \
  TEST_F(Suite, TheRetryOfTheItemSendsOnlyItsDiscount) { retriedItemSendsOnlyItsDiscount(); } \
  TEST_F(Suite, TheRetryAfterADiscountWhoseAnswerWasLostSendsNothingAgain) {                  \
    retryAfterALostDiscountAnswerSendsNothing();                                              \
  }                                                                                           \
  TEST_F(Suite, AnItemGivenUpLeavesTheCouponBeforeTheHostsNextStep) {                         \
    abandonedItemLeavesTheCoupon();                                                           \
  }                                                                                           \
  TEST_F(Suite, TheHostsItemNumbersSkipTheItemCancelled) { hostNumbersSkipTheCancelledItem(); }
