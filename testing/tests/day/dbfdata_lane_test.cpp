// The table-file data module's lane against the staged dbfdata.d32 and
// kxdb32, with its tables built in a folder of the test's own.
#include "kx/testing/day/dbfdata_lane.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/temp_folder.h"

namespace {

TEST(DbfDataLane, AnswersAProductAUserAndASalesperson) {
  kx::testing::TempFolder folder;
  std::ostringstream out;
  {
    auto lane = kx::testing::day::makeDbfDataLane(kx::testing::CheckoutFixture::stageFolder() + "/",
                                                  folder.native() + "/tabelas/");
    EXPECT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  }
  EXPECT_NE(out.str().find("ARROZ AGULHINHA 1KG R$ 5.49 (price level 1: 5.19)"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("OPERADORA DO CAIXA, type 1"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("12 VENDEDOR DOZE"), std::string::npos) << out.str();
  // The password is never shown.
  EXPECT_EQ(out.str().find("1234"), std::string::npos) << out.str();
  EXPECT_TRUE(folder.exists("tabelas/pdvcprod.dat"));
}

}  // namespace
