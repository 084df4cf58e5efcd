// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "kx/testing/damaged_steps.h"
#include "tmfb_fixture.h"

namespace tmfbdrv {
namespace {

// The longest one item sale may take, in ms. At 38400 baud, 10 bits a byte,
// a request is on the wire for under 100 ms and a reply of at most 2048
// bytes for under 600 ms.
// - A command of time-out t with its 3 tries: two tries without their
//   acknowledgement, each the request (100), the wait for ACK (t) and the
//   pause (500); the third acknowledged: the request, the ACK (t), then up
//   to 3 receptions, each the wait for STX (t), the wait for ETX (t) and
//   the four check digits (4 * 100); the reply's bytes (600). A reception
//   that fails ends the command.
constexpr std::uint32_t commandMs(std::uint32_t t) {
  return 2 * (100 + t + 500) + (100 + t + 3 * (t + t + 4 * 100) + 600);
}
// - An item sale without a discount: command 0x0A02 (5000) and, when no
//   reply came, the last item number (0x0903, 3000) that tells whether the
//   printer took it.
constexpr std::uint32_t kItemSaleMs = commandMs(5000) + commandMs(3000);

class DamagedLineTest : public TmFbTest, public ::testing::WithParamInterface<std::uint32_t> {};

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
}  // namespace tmfbdrv
