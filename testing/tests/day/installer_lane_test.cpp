// The installer's lane on a staged checkout folder: every staged class gets
// its driver through the driver manager, and the settings already in
// korvanix.ini stay.
#include "kx/testing/day/installer_lane.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/posix_only.h"

namespace kx::testing::day {
namespace {

// Runs the lane's opening steps on a checkout folder and reads the ini file back to see what they
// wrote. One test stages everything and expects the drivers to be entered beside the settings that
// were there; the other stages a single driver and expects one failed step with its reason.
TEST(InstallerLane, InstallsEveryStagedDriver) {
  KX_SKIP_ON_WINDOWS("the lane finds the manager library by its build path");
  CheckoutSetup setup;
  setup.allStaged = true;
  setup.korvanixIni = "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\n";
  CheckoutFixture checkout(setup);
  {
    // The inner block destroys the lane before the ini file is read, so the check sees what is
    // left once the lane is gone.
    const auto lane = makeInstallerLane(checkout.folder());
    std::ostringstream out;
    EXPECT_EQ(runSteps(lane->opening(), out), 0) << out.str();
  }
  const std::string ini = checkout.readFile("korvanix.ini");
  // The last entry was in the file from the start and shows that the install keeps existing
  // settings; the others come from the install.
  for (const char* installed :
       {"ImpressoraDeCupom=ecfpos4000.d32", "LeitoraDeBarras=laser.d32",
        "BalancaDeCaixa=scalefz.d32", "LogTerminal=oplogstd.d32", "DadosDoTerminal=flatfiles.d32",
        "CMC7=cmc7.d32", "ImpressoraDeCupom=Itautec POS 4000",
        "PortaDeComunicacao=COM1:9600,E,8,1"}) {
    EXPECT_NE(ini.find(installed), std::string::npos) << installed << "\n" << ini;
  }
}

TEST(InstallerLane, FolderWithoutTheListFailsItsStep) {
  KX_SKIP_ON_WINDOWS("the lane finds the manager library by its build path");
  CheckoutSetup setup;
  setup.stagedFiles = {"ecfpos4000.d32"};
  CheckoutFixture checkout(setup);
  const auto lane = makeInstallerLane(checkout.folder());
  std::ostringstream out;
  // The staged driver alone is not enough, since the list that offers it is not in the folder.
  EXPECT_EQ(runSteps(lane->opening(), out), 1);
  EXPECT_NE(out.str().find("kxdrv.inf offers no staged driver"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace kx::testing::day
