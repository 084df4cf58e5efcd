// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "fs345_fixture.h"
#include "kx/testing/damaged_steps.h"

namespace fs345drv {
namespace {

// The longest one item sale may take, in ms. At 9600 baud, 10 bits a byte,
// an answer of this size is on the wire for under 100 ms.
// - A request: 3 tries of 3000 and the drain after them (300 + 100).
constexpr std::uint32_t kSendMs = 3 * 3000 + 400;
// - An answer of time-out t: the wait for ':' (t), the answer (100) and the
//   byte wait that runs out (100), the drain after a failure (300 + 100).
constexpr std::uint32_t answerMs(std::uint32_t t) { return t + 100 + 100 + 400; }
// - A status read: 4 tries, each the request (600), the wait for ':' (500),
//   12 bytes (15), the byte wait that runs out (100) and the drain (400);
//   the pause before the fourth (500).
constexpr std::uint32_t kStatusMs = 4 * (600 + 500 + 15 + 100 + 400) + 500;
// - A command of time-out t: the request, its answer, then the wait until
//   idle: t of status reads and the one under way when it ends.
constexpr std::uint32_t commandMs(std::uint32_t t) { return kSendMs + answerMs(t) + t + kStatusMs; }
// - The coupon read (239, 5000) that gives the subtotal: 3 tries, each
//   followed by a drain (400).
constexpr std::uint32_t kCouponMs = 3 * (commandMs(5000) + 400);
// - An item sale: the subtotal before when the driver does not know it;
//   command 223 (10000); after a lost answer the subtotal again that tells
//   whether the printer took it.
constexpr std::uint32_t kItemSaleMs = kCouponMs + commandMs(10000) + kCouponMs;

class DamagedLineTest : public Fs345Test, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(DamagedLineTest, EveryItemSaleEndsWithinItsTriesAndWaits) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  const HostItem item("ARROZ", "123", 1, 4.99, 'F');
  ASSERT_EQ(sell(item), 0) << errorText();

  kx::testing::damageLine(line, GetParam());
  kx::testing::runDamagedSteps(
      clock, line, 30, kItemSaleMs, [&] { return sell(item); },
      [&] { return simulator.journalCount("ITEM "); });
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedLineTest, kx::testing::kDamageSeeds);

}  // namespace
}  // namespace fs345drv
