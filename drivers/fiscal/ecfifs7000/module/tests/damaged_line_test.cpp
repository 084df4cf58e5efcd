// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "kx/testing/damaged_steps.h"
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

// The longest one item sale may take, in ms: command 01 with the sequence
// check and `TimeOutRX` (30000). At 9600 baud, 10 bits a byte, the request
// is on the wire for under 100 ms and an answer of at most 1030 bytes for
// under 1100 ms. The printer does not refuse the item, so no answer is of
// an error class that sends the request again.
// - An exchange of time-out t: the drain of what came before (1100), the
//   request (100), the wait for the start (t), the answer (1100), the byte
//   wait that runs out (5000), the pause after a broken start (200).
constexpr std::uint32_t exchangeMs(std::uint32_t t) { return 1100 + 100 + t + 1100 + 5000 + 200; }
// - The short status: command 23 tried 6 times (30000 / 5000) of 5000.
constexpr std::uint32_t kShortStatusMs = 6 * exchangeMs(5000);
// - An item sale: 3 sends, each the exchange and, without an answer, the
//   short status.
constexpr std::uint32_t kItemSaleMs = 3 * (exchangeMs(30000) + kShortStatusMs);

class DamagedLineTest : public SwedaTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(DamagedLineTest, EveryItemSaleEndsWithinItsTriesAndWaits) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  const HostItem item("ARROZ", "123", 1, 4.99, 'F');
  ASSERT_EQ(sell(item), 0) << errorText();

  kx::testing::damageLine(line, GetParam());
  kx::testing::runDamagedSteps(
      clock, line, 30, kItemSaleMs, [&] { return sell(item); },
      [&] { return simulator.count(Kind::kItem); });
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedLineTest, kx::testing::kDamageSeeds);

}  // namespace
}  // namespace swedadrv
