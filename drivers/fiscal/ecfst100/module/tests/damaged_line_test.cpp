// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "kx/testing/damaged_steps.h"
#include "st100_fixture.h"

namespace st100drv {
namespace {

// The longest one item sale may take, in ms: one command 02 with its 3
// tries and the 30000 ms reply time-out. At 9600 baud, 10 bits a byte, an
// item request of at most 350 bytes is on the wire for under 400 ms; a
// reply frame of at most 2100 bytes takes under 2200 ms.
// - A try: the request (400); the acknowledgement, 5200 after the last byte
//   the printer sent (5200 + 2200); the replies within their deadline
//   (30000), a body begun before it read up to its end and NAKed and read
//   again up to 3 times (3 * (2200 + 500 + 500)); the looks for one more
//   frame after the final one (150 + 30); after a failed try 100 and the ENQ.
constexpr std::uint32_t kTryMs =
    400 + (5200 + 2200) + 30000 + 3 * (2200 + 500 + 500) + (150 + 30) + 100;
// - An item sale without a discount: the command's 3 tries.
constexpr std::uint32_t kItemSaleMs = 3 * kTryMs;

class DamagedLineTest : public St100Test, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(DamagedLineTest, EveryItemSaleEndsWithinItsTriesAndWaits) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  ASSERT_EQ(openCoupon(), 0) << errorText();
  const HostItem item("ARROZ", "123", 1, 4.99, 'F');
  ASSERT_EQ(sell(item), 0) << errorText();

  kx::testing::damageLine(line, GetParam());
  kx::testing::runDamagedSteps(
      clock, line, 30, kItemSaleMs, [&] { return sell(item); },
      [&] { return simulator.journalCount("ITEM "); });
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedLineTest, kx::testing::kDamageSeeds);

}  // namespace
}  // namespace st100drv
