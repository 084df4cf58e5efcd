// The SiTef client's lane of the day: the staged tefsock32.dll in a checkout
// folder against the lane's own SiTef server stand-in on loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "kx/testing/day/steps.h"
#include "kx/testing/day/tefsock32_lane.h"
#include "kx/testing/temp_folder.h"

namespace {

// Runs the client library from a fresh folder and checks that the lane leaves the process as it
// found it. The working folder and TEMP are noted first and compared after the lane is gone.
TEST(TefSock32Lane, ExchangesATransactionItsEndAndItsUndo) {
  const char* stage = std::getenv("KX_STAGE_DIR");
  // A path cannot be built from a null pointer, so the test stops here when the variable is unset.
  ASSERT_NE(stage, nullptr);
  kx::testing::TempFolder checkout;
  std::filesystem::copy_file(std::filesystem::path(stage) / "tefsock32.dll",
                             checkout.nativePath("tefsock32.dll"));
  const std::filesystem::path saved = std::filesystem::current_path();
  // Copied into a string, as a later change to the environment may invalidate the pointer. An
  // unset variable counts as empty.
  const std::string temp = std::getenv("TEMP") != nullptr ? std::getenv("TEMP") : "";
  {
    auto lane = kx::testing::day::makeTefSock32Lane(checkout.native() + "/");
    std::ostringstream out;
    EXPECT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
    EXPECT_NE(out.str().find("undo sequence number"), std::string::npos) << out.str();
  }
  EXPECT_EQ(std::filesystem::current_path(), saved);
  EXPECT_EQ(temp, std::getenv("TEMP") != nullptr ? std::getenv("TEMP") : "")
      << "the day's TEMP is back";
  EXPECT_TRUE(checkout.exists("tefsock32.Nid")) << "the number is kept in the folder";
}

}  // namespace
