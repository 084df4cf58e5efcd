// The customer module's lane against the staged clientstd.d32 and kxdb32,
// with the store folder of the test's own.
#include "kx/testing/day/clientstd_lane.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/temp_folder.h"

namespace {

TEST(ClientStdLane, LooksACustomerUpPostsASaleAndListsIt) {
  kx::testing::TempFolder folder;
  std::ostringstream out;
  {
    auto lane = kx::testing::day::makeClientStdLane(
        kx::testing::CheckoutFixture::stageFolder() + "/", folder.native() + "/loja/");
    EXPECT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  }
  EXPECT_NE(out.str().find("1507 MARIA DA SILVA, limit R$ 500.00, balance R$ 0.00"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("entry 00000"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("entry 1, 20261217153000, R$ 45.90, balance R$ 45.90"),
            std::string::npos)
      << out.str();
  EXPECT_TRUE(folder.exists("loja/extrato/00001507.ext"));
}

}  // namespace
