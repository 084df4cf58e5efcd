// A line that babbles where a data block should begin or end, through
// DriverProc: the status read ends within the waits the protocol gives it,
// however long the babble goes on, and reads the status once the line is
// quiet.
#include "dataregis_fixture.h"

namespace dataregisdrv {
namespace {

// The longest a failed status read may take, in ms: the pause before the
// command (150) and 2 tries of 'R', each its answer byte (12000) and CR
// (500) and its first block: the wait for its 0xFE (3 * 10000) and, in each
// of 3 readings, the wait for the end mark (300) and a byte that runs out
// (500). The command frame of 5 bytes takes a few ms of each try.
constexpr std::uint32_t kStatusReadMs = 150 + 2 * (12000 + 500 + 3 * 10000 + 3 * (300 + 500));

struct BabbleCase {
  const char* name;
  sim::FaultKind kind;
  std::uint32_t babbleMs;
  std::int32_t estado;
};

std::ostream& operator<<(std::ostream& out, const BabbleCase& c) { return out << c.name; }

class BabblingLineTest : public DataregisTest, public ::testing::WithParamInterface<BabbleCase> {};

TEST_P(BabblingLineTest, TheStatusReadEndsWithinItsWaits) {
  const BabbleCase& c = GetParam();
  openDay();
  sim::Fault fault;
  fault.kind = c.kind;
  fault.occurrence = simulator.newFrames() + 1;  // the status read of Estado
  fault.durationMs = c.babbleMs;
  simulator.inject(fault);

  const std::uint32_t start = clock.now();
  EXPECT_EQ(send(DrvFISCAL_Estado), c.estado);
  EXPECT_LE(clock.now() - start, kStatusReadMs);

  // Once the line is quiet the status is read again.
  clock.advance(c.babbleMs);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO) << errorText();
}

INSTANTIATE_TEST_SUITE_P(
    Babble, BabblingLineTest,
    ::testing::Values(
        // The block's end mark comes after 2 s of babble: the block is
        // refused after 300 ms and read whole when the printer sends it again.
        BabbleCase{"AfterTheBlockBriefly", sim::FaultKind::kBabbleAfterBlock, 2000,
                   TERMINAL_ABERTO},
        BabbleCase{"AfterTheBlockForTenMinutes", sim::FaultKind::kBabbleAfterBlock, 600000,
                   DRVRET_NAOPRONTO},
        BabbleCase{"BeforeTheBlockBriefly", sim::FaultKind::kBabbleBeforeBlock, 2000,
                   TERMINAL_ABERTO},
        BabbleCase{"BeforeTheBlockForTenMinutes", sim::FaultKind::kBabbleBeforeBlock, 600000,
                   DRVRET_NAOPRONTO}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dataregisdrv
