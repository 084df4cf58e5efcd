// The PIN pad lane against the stand-in pad library in a checkout folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/pinpad_lane.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace {

TEST(PinpadLane, ReadsACardAndCapturesAPin) {
  kx::testing::VirtualClock clock;
  kx::testing::TempFolder windows;
  kx::testing::TempFolder driveC;
  driveC.makeFolder("tmp");
  kx::testing::ScopedEnv windir("KX_WINDIR", windows.native());
  kx::testing::ScopedEnv drive("KX_DRIVE_C", driveC.native());
  kx::testing::CheckoutFixture checkout(
      {.stagedFiles = {"securepad.d32", "sitpin32.dll"}, .testModules = {"ppw32/ppw32.dll"}});
  // The pad library's call log is on the current drive: on Windows, the
  // checkout's.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(checkout.folder());
  auto lane = kx::testing::day::makePinpadLane(checkout.folder());
  std::ostringstream out;
  EXPECT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  lane.reset();
  std::filesystem::current_path(previous);
  EXPECT_NE(out.str().find("a PIN block of 18 characters"), std::string::npos) << out.str();
}

}  // namespace
