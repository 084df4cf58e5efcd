// Item sales through DriverProc on a line that cuts short or changes a share
// of the printer's answers: however the exchange goes, one step ends within
// the time its tries and waits allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "kx/fiscal/messages.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/damaging_link.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/pos4000_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace pos4000drv {
namespace {

namespace sim = kx::testing::pos4000;
using kx::testing::HostItem;
using kx::testing::param;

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

class DamagedLineTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\n";
    setup.stagedFiles = {"ecfpos4000.d32"};
    checkout = std::make_shared<kx::testing::CheckoutFixture>(setup);
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("ecfpos4000.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }
  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0) {
    return host->send(message, p1, p2);
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  kx::testing::DamagingLink line{com1, 0, GetParam()};
  sim::Simulator simulator{line};
  std::shared_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

TEST_P(DamagedLineTest, EveryItemSaleEndsWithinItsTriesAndWaits) {
  // A coupon with one item on a sound line: the rates and the model are known.
  ASSERT_EQ(send(DrvFISCAL_Abre), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  const HostItem item("ARROZ", "123", 1, 4.99, '1');
  ASSERT_EQ(send(DrvFISCAL_VendeItem, param(&item.record)), 0);

  line.setPercent(20 + GetParam() * 13 % 31);  // 20 to 50 % of the answers damaged
  std::uint32_t longest = 0;
  for (int i = 0; i < 30; ++i) {
    const std::uint32_t start = clock.now();
    send(DrvFISCAL_VendeItem, param(&item.record));
    longest = std::max(longest, clock.now() - start);
    EXPECT_LE(clock.now() - start, kItemSaleMs) << "item " << i;
  }
  EXPECT_GT(line.damaged(), 0u);
  RecordProperty("longest_ms", static_cast<int>(longest));
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedLineTest, ::testing::Range<std::uint32_t>(1, 13));

}  // namespace
}  // namespace pos4000drv
