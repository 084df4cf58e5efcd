// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "dataregis_fixture.h"
#include "kx/testing/damaged_steps.h"

namespace dataregisdrv {
namespace {

// The longest one item sale may take, in ms. At 9600 baud, 10 bits a byte,
// a command frame is on the wire for under 300 ms and an answer of at most
// 2560 bytes for under 2700 ms; the pause before a command is 150.
// - A block received: the wait for its 0xFE (3 * 10000), then in each of 3
//   readings the one byte wait that runs out (500) and the end mark (300);
//   the bytes (2700).
constexpr std::uint32_t kBlockMs = 3 * 10000 + 3 * (500 + 300) + 2700;
// - An answer: the first block and the wait for one more (200 + 300).
constexpr std::uint32_t kAnswerMs = kBlockMs + 500;
// - A command: the pause (150) and 2 tries, each the frame (300), the
//   answer byte (12000) and its CR (500), and the answer blocks.
constexpr std::uint32_t kCommandMs = 150 + 2 * (300 + 12000 + 500 + kAnswerMs);
// - A command sent with its status recovery: up to 5 sends, each followed
//   after a NAK by the status read (up to 3 commands 'R') and the pause.
constexpr std::uint32_t kExecMs = 5 * (kCommandMs + 3 * kCommandMs + 150);
// - The look at the printer's subtotal that tells whether an item whose
//   answer was lost was taken: the status (3 commands 'R') and 'C'.
constexpr std::uint32_t kTookMs = 3 * kCommandMs + kExecMs;
// - An item sale: the look for an item the host sends again; the item sent
//   and the look after a lost answer; when refused, the wait until executed
//   (50000 and the 'R' under way when it ends), the pause (3 * 150), the
//   item sent once more and the look after it.
constexpr std::uint32_t kItemSaleMs =
    kTookMs + (kExecMs + kTookMs) + (50000 + kCommandMs) + 450 + (kExecMs + kTookMs);

class DamagedLineTest : public DataregisTest,
                        public ::testing::WithParamInterface<std::uint32_t> {};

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
}  // namespace dataregisdrv
