// kxhost's fiscal steps on ecfpos4000.d32: what a technician sees.
#include <sstream>

#include "kx/testing/fiscal_steps.h"
#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

using kx::testing::runFiscalSteps;

class HostStepsTest : public Pos4000Test {};

TEST_F(HostStepsTest, AnUnknownStepSendsNothing) {
  host->clearCalls();
  std::ostringstream out;
  EXPECT_EQ(runFiscalSteps(*host, {"abre", "vende"}, out), 2);
  EXPECT_TRUE(host->calls().empty());
  EXPECT_NE(out.str().find("unknown step: vende"), std::string::npos) << out.str();
}

TEST_F(HostStepsTest, AStepThePrinterRefusesShowsTheErrorAndEndsTheRun) {
  std::ostringstream out;
  // No day open: the coupon is refused, the reading X after it never sent.
  EXPECT_EQ(runFiscalSteps(*host, {"abre", "cupom", "leiturax"}, out), 1);
  EXPECT_NE(out.str().find("abre: 0\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("cupom: abre: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("(Erro"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("leiturax"), std::string::npos) << out.str();
  EXPECT_EQ(simulator.timesRun(160), 0u);
}

TEST_F(HostStepsTest, AWholeDay) {
  const std::int64_t grandTotal = simulator.value("GT");
  const std::int64_t reductions = simulator.value("CRZ");
  std::ostringstream out;
  ASSERT_EQ(
      runFiscalSteps(*host, {"abre", "abrecaixa", "cupom", "leiturax", "reducaoz", "fecha"}, out),
      0)
      << out.str();
  EXPECT_EQ(simulator.value("GT"), grandTotal + 100);  // the one item, in cents
  EXPECT_EQ(simulator.value("CRZ"), reductions + 1);
  EXPECT_EQ(simulator.timesRun(160), 1u);
  EXPECT_FALSE(simulator.dayOpen());
}

}  // namespace
}  // namespace pos4000drv
