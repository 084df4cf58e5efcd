// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "kx/testing/damaged_steps.h"
#include "mp2550_fixture.h"

namespace mp2550drv {
namespace {

// The longest one item sale may take, in ms. At 9600 baud, 10 bits a byte,
// the item frame is on the wire for under 200 ms, a short one for under 10.
// - A frame sent: 3 sends, each the frame, the line check (1000), the wait
//   for ACK (1500) and once more when a byte other than NAK came last
//   (1500).
constexpr std::uint32_t sendMs(std::uint32_t frameMs) { return 3 * (frameMs + 1000 + 1500 + 1500); }
// - An answer of time-out t: at least 7000, and the byte wait that runs out
//   (100).
constexpr std::uint32_t answerMs(std::uint32_t t) { return (t < 7000 ? 7000 : t) + 100; }
// - The subtotal (ESC 29, 5000): its frame, 7 data bytes and the status.
constexpr std::uint32_t kSubtotalMs = sendMs(10) + answerMs(5000) + answerMs(5000);
// - A status command of the wait until ready: its frame and the status.
constexpr std::uint32_t kStatusMs = sendMs(10) + answerMs(500);
// - An item sale without a discount: the subtotal before; ESC 63 (15000):
//   its frame and status; the wait until ready (15000 of status commands
//   and the one under way when it ends); when no status came, the subtotal
//   again that tells whether the printer took it.
constexpr std::uint32_t kItemSaleMs =
    kSubtotalMs + sendMs(200) + answerMs(15000) + (15000 + kStatusMs) + kSubtotalMs;

class DamagedLineTest : public Mp2550Test, public ::testing::WithParamInterface<std::uint32_t> {};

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
}  // namespace mp2550drv
