// A killed writer of oplogstd leaves a day file of whole valid lines, which
// the next open accepts, scrambled or not.
#include "killed_writer.h"

namespace kx::oplog::testing {
namespace {

class OplogStdKillTest : public KilledWriterTest {
 protected:
  OplogStdKillTest() : KilledWriterTest(kStdModule) {}
};

TEST_F(OplogStdKillTest, AKilledWriterLeavesOnlyWholeLines) {
  KillPlan plan;
  plan.settings = [](int kill) {
    return std::string(kill % 2 ? "Criptografar=1\r\n" : "") +
           (kill % 3 == 0 ? "Espelhar=1\r\n" : "");
  };
  plan.record = [](int n) { return saleRecord(n, n % 7 == 0 ? "0000000000000" : "789123"); };
  plan.files = {logFile("caixa001", "261217"), logFile("$aixa001", "261217")};
  // The mirror is written only in some runs: only the day file must be whole
  // after the next record.
  plan.wholeAfterNext = {plan.files[0]};
  killWritersAtRandom(plan);
}

}  // namespace
}  // namespace kx::oplog::testing
