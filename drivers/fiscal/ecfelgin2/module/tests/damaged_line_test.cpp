// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's sends: however the exchange goes, one step ends within
// the time its tries and waits allow, and never answers success for an item
// the printer did not register.
#include "elgin_fixture.h"
#include "kx/testing/damaged_steps.h"

namespace elgindrv {
namespace {

// The longest one item sale may take, in ms: command "VendeItem" with its 3
// tries and its 5000 ms time-out. At 115200 baud, 11 bits a byte, the
// request is on the wire for under 50 ms and a reply of at most 4096 bytes
// for under 400 ms.
// - A reply: the wait for '{' (5000), the reply (400) and the gap that ends
//   a reply cut short (200).
constexpr std::uint32_t kReplyMs = 5000 + 400 + 200;
// - A try: the request (50); its reply, and when that reply came with
//   another sequence number the whole wait again; the pause after a failed
//   try (500).
constexpr std::uint32_t kTryMs = 50 + 2 * kReplyMs + 500;
// - An item sale without a discount: the command's 3 tries.
constexpr std::uint32_t kItemSaleMs = 3 * kTryMs;

class DamagedLineTest : public ElginTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(DamagedLineTest, EveryItemSaleEndsWithinItsTriesAndWaits) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  const HostItem item("ARROZ", "123", 1, 4.99, 'F');
  ASSERT_EQ(sell(item), 0) << errorText();

  kx::testing::damageLine(line, GetParam());
  kx::testing::runDamagedSteps(
      clock, line, 30, kItemSaleMs, [&] { return sell(item); },
      [&] { return journalCount("item ") - journalCount("item cancelado"); });
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedLineTest, kx::testing::kDamageSeeds);

}  // namespace
}  // namespace elgindrv
