// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's answers: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "kx/testing/damaged_steps.h"
#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

// The longest one item sale may take, in ms. At 9600 baud, 11 bits a byte,
// a block of at most 260 bytes is on the wire for under 300 ms.
// - A block sent with its tries: 2 rounds of 3 tries, each try a drain of a
//   talking line (1000) after a silent try, the block (300) and the wait for
//   its acknowledgement (1000); 1000 between tries of a round and
//   1000 + 1000 around the EOT between rounds.
constexpr std::uint32_t kBlockMs = 6 * (1000 + 300 + 1000) + 4 * 1000 + 2 * 1000;
// - An answer: 3 tries, each the first byte (4000), the skip before the
//   block (2000 in all), one byte wait that runs out (300), the block on the
//   wire (300) and the pause after the NAK (50).
constexpr std::uint32_t kAnswerMs = 3 * (4000 + 2000 + 300 + 300 + 50);
// - A query: 3 times the block and its answer.
constexpr std::uint32_t kQueryMs = 3 * (kBlockMs + kAnswerMs);
// - An item sale, its rates and model already known, sent without a queue
//   wait: the block; on a full queue a 30 s queue wait (and the query in
//   progress when it ends) and the block again; then the status query and
//   the block that clears it.
constexpr std::uint32_t kItemSaleMs =
    kBlockMs + (30000 + kQueryMs + kBlockMs) + kQueryMs + kBlockMs;

class DamagedLineTest : public Pos4000Test, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(DamagedLineTest, EveryItemSaleEndsWithinItsTriesAndWaits) {
  // A coupon with one item on a sound line: the rates and the model are known.
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0);
  ASSERT_EQ(openCoupon(), 0);
  const HostItem item("ARROZ", "123", 1, 4.99, '1');
  ASSERT_EQ(sell(item), 0);

  kx::testing::damageLine(line, GetParam());
  kx::testing::runDamagedSteps(
      clock, line, 30, kItemSaleMs, [&] { return sell(item); },
      [&] { return simulator.timesRun(193); });
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedLineTest, kx::testing::kDamageSeeds);

}  // namespace
}  // namespace pos4000drv
