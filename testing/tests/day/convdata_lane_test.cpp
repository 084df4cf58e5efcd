// The agreement module's lane through the staged convdata.d32, with the
// e-Pharma stand-in served at the module's idle calls, on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/convdata_lane.h"
#include "kx/testing/pbm_fake.h"
#include "kx/testing/virtual_clock.h"

namespace {

using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;

// Runs the lane's steps against one fake that trades text files with the module. The ini file
// names the same two paths the fake is built with, and the lane calls back into the fake so that
// it can answer between the module's calls. The printed text is then searched for the names, the
// amount and the authorization number. The fake is built before the lane and outlives it, because
// the callback holds a reference to it.
TEST(ConvdataLane, AnAgreementSaleAndAnEPharmaAuthorization) {
  kx::testing::VirtualClock clock;
  CheckoutSetup setup;
  setup.stagedFiles = {"convdata.d32"};
  CheckoutFixture checkout(setup);
  std::filesystem::create_directories(checkout.path("epharma/env"));
  std::filesystem::create_directories(checkout.path("epharma/rec"));
  const std::string tx = checkout.windowsPath("epharma\\env\\x.txt");
  const std::string rx = checkout.windowsPath("epharma\\rec\\x.txt");
  checkout.writeFile("korvanix.ini",
                     "[Convenio Padrao]\r\nUsaEPharma=1\r\nUsaVidaLink=0\r\n"
                     "EPComandoAtivacao=\r\nEPArquivoTX=" +
                         tx + "\r\nEPArquivoRX=" + rx + "\r\n");
  kx::testing::EPharmaFake fake(tx, rx);
  kx::testing::PbmScriptAnswer authorization;
  authorization.items = {kx::testing::ePharmaItem("7891000100103", 2, 1000, 100, 900, "T")};
  // The first answer keeps its defaults and the second carries the item, in line with the two
  // requests counted at the end.
  fake.script({{}, authorization});

  auto lane = kx::testing::day::makeConvdataLane(checkout.folder(), [&] { fake.serve(); });
  std::ostringstream out;
  EXPECT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();
  EXPECT_NE(out.str().find("DROGARIA DOZE LTDA"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("EDU SILVA, amount 123.45"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("authorization 987654"), std::string::npos) << out.str();
  EXPECT_EQ(fake.requests().size(), 2u);
}

}  // namespace
