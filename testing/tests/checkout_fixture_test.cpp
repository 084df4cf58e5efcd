#include "kx/testing/checkout_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;

TEST(CheckoutFixture, WritesSetupFilesByteForByteBesideTheLibraries) {
  const std::string korvanix =
      "[Drivers]\r\nBalanca=scale.d32\r\n[Descricao]\r\nBalanca=Balança\r\n";
  const std::string devstat = "[Estado]\nDia=17\n";
  CheckoutFixture checkout(CheckoutSetup{
      .korvanixIni = korvanix, .devstatIni = devstat, .testModules = {"testmod.d32"}});
  EXPECT_EQ(checkout.readFile("korvanix.ini"), korvanix);
  EXPECT_EQ(checkout.readFile("devstat.ini"), devstat);
  EXPECT_NE(korvanix.find("\xE7"), std::string::npos);  // stored as Windows-1252
  EXPECT_TRUE(checkout.exists("kxaux32.dll"));
  EXPECT_TRUE(checkout.exists("testmod.d32"));
  EXPECT_EQ(checkout.folder().back(), '/');
}

TEST(CheckoutFixture, WritesNoSetupFileItWasNotGiven) {
  CheckoutFixture checkout;
  EXPECT_FALSE(checkout.exists("korvanix.ini"));
  EXPECT_FALSE(checkout.exists("devstat.ini"));
}

TEST(CheckoutFixture, RemovesTheFolderWithEverythingInIt) {
  std::string folder;
  {
    CheckoutFixture checkout;
    folder = checkout.folder();
    checkout.writeFile("logerros/trace.017", "x");
    ASSERT_TRUE(std::filesystem::exists(folder + "logerros/trace.017"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(CheckoutFixture, EachFixtureHasItsOwnFolder) {
  CheckoutFixture a;
  CheckoutFixture b;
  EXPECT_NE(a.folder(), b.folder());
}

TEST(CheckoutFixture, MissingTestModuleFailsTheSetup) {
  EXPECT_THROW(CheckoutFixture(CheckoutSetup{.testModules = {"nenhum.d32"}}), std::runtime_error);
}

}  // namespace
