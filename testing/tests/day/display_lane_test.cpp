// The displays' lane in a checkout folder, as the day runs it on this
// machine: no screen and no keyboard-controller ports.
#include "kx/testing/day/display_lane.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/posix_only.h"
#include "kx/testing/virtual_clock.h"

namespace {

TEST(DisplayLaneTest, BothDisplaysGiveTheirHonestAnswers) {
  KX_SKIP_ON_WINDOWS("a Windows host opens both displays");
  kx::testing::VirtualClock clock;
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[DisplaySimulado]\r\nNColunas=40\r\n";
  setup.stagedFiles = {"simpanel.d32", "panel44.d32"};
  kx::testing::CheckoutFixture checkout(setup);
  auto lane = kx::testing::day::makeDisplayLane(checkout.path(""));
  std::ostringstream out;
  EXPECT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_NE(out.str().find("escreve 0"), std::string::npos) << out.str();
}

}  // namespace
