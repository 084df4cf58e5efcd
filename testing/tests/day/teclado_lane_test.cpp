// The keyboard mapper's lane in a checkout folder, as the day runs it on
// this machine: no system-wide keyboard hook.
#include "kx/testing/day/teclado_lane.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/posix_only.h"
#include "kx/testing/virtual_clock.h"

namespace {

TEST(TecladoLaneTest, LoadsItsTableAndGivesTheHonestHookAnswer) {
  KX_SKIP_ON_WINDOWS("a Windows host installs the hook");
  kx::testing::VirtualClock clock;
  kx::testing::CheckoutSetup setup;
  setup.stagedFiles = {"teclado.d32"};
  kx::testing::CheckoutFixture checkout(setup);
  auto lane = kx::testing::day::makeTecladoLane(checkout.path(""));
  std::ostringstream out;
  EXPECT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_NE(out.str().find("habilita 0"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("carregatabela 0/1"), std::string::npos) << out.str();
}

}  // namespace
