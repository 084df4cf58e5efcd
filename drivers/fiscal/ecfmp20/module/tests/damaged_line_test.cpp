// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "kx/testing/damaged_steps.h"
#include "mp20_fixture.h"

namespace mp20drv {
namespace {

// The longest one item sale may take, in ms. At 19200 baud, 10 bits a byte,
// the item frame is on the wire for under 100 ms, a short one for under 10.
// - A frame sent: 3 sends, each the frame, the wait for ACK (2500) and once
//   more when a byte other than NAK came last (2500).
constexpr std::uint32_t sendMs(std::uint32_t frameMs) { return 3 * (frameMs + 2500 + 2500); }
// - An answer of time-out t: at least 7000, and the byte wait that runs out
//   (100).
constexpr std::uint32_t answerMs(std::uint32_t t) { return (t < 7000 ? 7000 : t) + 100; }
// - The subtotal (ESC 29, 5000): its frame and 9 bytes.
constexpr std::uint32_t kSubtotalMs = sendMs(10) + answerMs(5000);
// - A status command of the wait until ready: its frame and 2 bytes (500).
constexpr std::uint32_t kStatusMs = sendMs(10) + answerMs(500);
// - An item sale without a discount: the subtotal before; ESC 9 (15000): its
//   frame and 2 status bytes; the wait until ready: up to 30 status
//   commands (15000 in steps of 500) while none of them is answered; when
//   no status came, the subtotal again that tells whether the printer took
//   it.
constexpr std::uint32_t kItemSaleMs =
    kSubtotalMs + sendMs(100) + answerMs(15000) + 30 * kStatusMs + kSubtotalMs;

class DamagedLineTest : public Mp20Test, public ::testing::WithParamInterface<std::uint32_t> {};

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
}  // namespace mp20drv
