// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "elgin_fixture.h"
#include "kx/testing/damaged_steps.h"

namespace elgindrv {
namespace {

// The longest one item sale may take, in ms. At 9600 baud, 10 bits a byte,
// a request is on the wire for under 200 ms and an answer frame of at most
// 2048 bytes for under 2200.
// - A reception of time-out t: the wait (t), a frame begun before it ends
//   read to its end (2200), the byte wait that runs out (500) and the check
//   byte (500).
constexpr std::uint32_t receiveMs(std::uint32_t t) { return t + 2200 + 500 + 500; }
// - A command of time-out t: 3 tries, each the request (200), the answer,
//   and after an ACK frame one more reception; the pause after a failed try
//   (2000).
constexpr std::uint32_t commandMs(std::uint32_t t) { return 3 * (200 + 2 * receiveMs(t) + 2000); }
// - An item sale: the subtotal (register read, command 34, 2000) when the
//   driver does not know it; command 11 (10000); after a lost answer the
//   subtotal again that tells whether the printer took it.
constexpr std::uint32_t kItemSaleMs = commandMs(2000) + commandMs(10000) + commandMs(2000);

class DamagedLineTest : public ElginTest, public ::testing::WithParamInterface<std::uint32_t> {};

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
}  // namespace elgindrv
