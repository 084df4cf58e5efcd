#include "kx/testing/stage_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kx/testing/checkout_fixture.h"

namespace {

using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;
using kx::testing::reportModules;

TEST(StageReport, FolderWithoutModulesSaysSoAndSucceeds) {
  CheckoutFixture folder;
  std::ostringstream out;
  EXPECT_EQ(reportModules(folder.folder(), "", out), 0);
  EXPECT_NE(out.str().find("kxaux32.dll: version 0x00020000"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("No modules (*.d32) found"), std::string::npos) << out.str();
}

TEST(StageReport, OneLinePerModuleWithItsAnswersAndClassFromTheDriverList) {
  CheckoutFixture folder(CheckoutSetup{.testModules = {"testmod.d32", "underscore.d32"}});
  folder.writeFile("kxdrv.inf", "[Balanca]\r\n001=libtestmod.dll,Balanca de teste\r\n");
  std::ostringstream out;
  EXPECT_EQ(reportModules(folder.folder(), "Outra", out), 0);
  EXPECT_NE(out.str().find("testmod.d32: DriverProc, class Balanca: DM_LOAD=1 DM_OPEN=1 "
                           "DM_CLOSE=1 DM_FREE=0\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("underscore.d32: _DriverProc, class Outra: DM_LOAD=1 DM_OPEN=1 "
                           "DM_CLOSE=1 DM_FREE=0\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("2 module(s), 0 not loaded"), std::string::npos) << out.str();
}

// The driver list is read as the installer reads a setup file: a commented
// entry names nothing, and a quoted value loses its quotes.
TEST(StageReport, TheDriverListIsReadByTheSetupFileRules) {
  struct Case {
    const char* name;
    const char* inf;
  } const cases[] = {
      {"commented out",
       "[Velha]\r\n;001=libtestmod.dll,Antiga\r\n[Balanca]\r\n001=libtestmod.dll,Nova\r\n"},
      {"quoted", "[Balanca]\r\n001=\"libtestmod.dll,Balanca de teste\"\r\n"},
      {"blanks around the name", "[Balanca]\r\n  001 =  libtestmod.dll  , teste\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckoutFixture folder(CheckoutSetup{.testModules = {"testmod.d32"}});
    folder.writeFile("kxdrv.inf", c.inf);
    std::ostringstream out;
    EXPECT_EQ(reportModules(folder.folder(), "Outra", out), 0);
    EXPECT_NE(out.str().find("testmod.d32: DriverProc, class Balanca: "), std::string::npos)
        << out.str();
  }
}

TEST(StageReport, ALibraryThatIsNoModuleFailsTheRun) {
  CheckoutFixture folder(CheckoutSetup{.testModules = {"noentry.d32", "testmod.d32"}});
  std::ostringstream out;
  EXPECT_EQ(reportModules(folder.folder(), "", out), 1);
  EXPECT_NE(out.str().find("noentry.d32: Nao achou DriverProc de"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("testmod.d32: DriverProc, class (none): DM_LOAD=1"), std::string::npos)
      << out.str();
}

TEST(StageReport, MissingFolderIsAnError) {
  std::ostringstream out;
  EXPECT_EQ(reportModules("/nonexistent/kx-stage", "", out), 2);
}

}  // namespace
