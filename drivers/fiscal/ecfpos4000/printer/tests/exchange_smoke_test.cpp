#include "printer_fixture.h"

namespace pos4000test {
namespace {

TEST_F(PrinterTest, QueriesTheModel) {
  ASSERT_TRUE(protocol.query(1));
  EXPECT_EQ(protocol.lastAnswer().length, 1);
  EXPECT_EQ(protocol.lastAnswer().data[0], 3);
}

TEST_F(PrinterTest, RunsAReadingX) {
  EXPECT_EQ(exec(160, {'.', 0}, true, 40000), ExecResult::kDone);
  EXPECT_EQ(simulator.docState(), sim::kDocReadingX);
  EXPECT_EQ(exec(161, {2}, true, 40000), ExecResult::kDone);
  EXPECT_EQ(simulator.docState(), sim::kDocNone);
  EXPECT_EQ(simulator.timesRun(160), 1u);
  EXPECT_LT(now(), 10000u);
}

}  // namespace
}  // namespace pos4000test
