// The Gertec display keyboard's lane in a checkout folder, as the day runs
// it on this machine: no TEC-65 to find.
#include "kx/testing/day/gertec_lane.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/posix_only.h"
#include "kx/testing/virtual_clock.h"

namespace {

TEST(GertecLaneTest, TheDisplayAnswersWithoutAKeyboardToShowOn) {
  KX_SKIP_ON_WINDOWS("a Windows host may have a TEC-65 plugged in");
  kx::testing::VirtualClock clock;
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[DiplayGertec]\r\nModelo=2\r\nUsarFila=1\r\n";
  setup.stagedFiles = {"gertecpanel.d32", "gertecusb.dll"};
  kx::testing::CheckoutFixture checkout(setup);
  auto lane = kx::testing::day::makeGertecLane(checkout.path(""));
  std::ostringstream out;
  EXPECT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_NE(out.str().find("finds no TEC-65"), std::string::npos) << out.str();
}

}  // namespace
