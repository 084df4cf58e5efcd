// A killed writer of oploggen, in the middle of single lines and of type 4's
// two: after the next record the day file holds only whole lines, each
// carrying its own line number as its counter.
#include "killed_writer.h"
#include "log_line_reader.h"
#include "record_filler.h"

namespace kx::oplog::testing {
namespace {

class OplogGenKillTest : public KilledWriterTest {
 protected:
  OplogGenKillTest() : KilledWriterTest(kGenModule) {}
};

TEST_F(OplogGenKillTest, AKilledWriterLeavesOnlyWholeCountedLines) {
  KillPlan plan;
  plan.seed = 20261218;
  plan.reach = 20000;
  plan.settings = [](int kill) {
    return std::string("UsaContador=1\r\n") + (kill % 2 ? "UsaCodigoInterno=1\r\n" : "");
  };
  plan.record = [](int n) {
    if (n % 5 != 0) return saleRecord(n, "789123");
    auto record = std::make_unique<REGLOG>();
    fillTraceable(*record, 4);
    return record;
  };
  plan.files = {logFile("caixa001", "261217")};
  plan.wholeAfterNext = plan.files;
  plan.check = [](const kx::testing::DayFileContents& day) {
    for (std::size_t i = 0; i < day.lines.size(); ++i) {
      const std::string& text = day.lines[i].text;
      ASSERT_EQ(text.size(), 89u) << "line " << i + 1;
      ASSERT_EQ(readGenericLine(text).counter, static_cast<int>(i + 1));
    }
  };
  killWritersAtRandom(plan);
}

}  // namespace
}  // namespace kx::oplog::testing
