#include "kx/testing/module_host.h"

#include <gtest/gtest.h>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/testmod.h"

namespace {

namespace tmod = kx::testing::testmod;
using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;
using kx::testing::ModuleHost;

class ModuleHostTest : public ::testing::Test {
 protected:
  CheckoutFixture checkout{
      CheckoutSetup{.testModules = {tmod::kFileName, "underscore.d32", "noentry.d32"}}};
};

TEST_F(ModuleHostTest, FindsDriverProcFirst) {
  ModuleHost host(checkout.path(tmod::kFileName));
  ASSERT_TRUE(host.loaded()) << host.error();
  EXPECT_EQ(host.entryName(), "DriverProc");
  EXPECT_TRUE(host.error().empty());
}

TEST_F(ModuleHostTest, FallsBackToUnderscoreDriverProc) {
  ModuleHost host(checkout.path("underscore.d32"));
  ASSERT_TRUE(host.loaded()) << host.error();
  EXPECT_EQ(host.entryName(), "_DriverProc");
  ASSERT_TRUE(host.start("Balanca"));
  EXPECT_EQ(host.send(DM_USER), 0x5F);
  host.finish();
}

TEST_F(ModuleHostTest, LibraryWithNeitherEntryIsNoModule) {
  ModuleHost host(checkout.path("noentry.d32"));
  EXPECT_FALSE(host.loaded());
  EXPECT_EQ(host.error(), "Nao achou DriverProc de " + checkout.path("noentry.d32"));
  EXPECT_FALSE(host.start("Balanca"));
  EXPECT_EQ(host.send(DM_LOAD), 0);
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(ModuleHostTest, MissingFileIsNotLoaded) {
  ModuleHost host(checkout.path("ausente.d32"));
  EXPECT_FALSE(host.loaded());
  EXPECT_EQ(host.error(), "Nao carregou " + checkout.path("ausente.d32"));
}

TEST_F(ModuleHostTest, RecordsEveryCallWithItsDriverId) {
  ModuleHost host(checkout.path(tmod::kFileName));
  ASSERT_EQ(host.load(), 1);
  host.setDriverId(7);
  ASSERT_EQ(host.send(tmod::kInstanceIs, 99, 3), 0);
  const kx::testing::ModuleCall& last = host.calls().back();
  EXPECT_EQ(last.driverId, 7u);
  EXPECT_EQ(last.message, tmod::kInstanceIs);
  EXPECT_EQ(last.p1, 99);
  EXPECT_EQ(last.p2, 3);
  EXPECT_EQ(last.result, 0);
  EXPECT_EQ(host.calls().front().driverId, 1u);
}

TEST_F(ModuleHostTest, RefusedLoadUnloadsWithoutFree) {
  ModuleHost host(checkout.path(tmod::kFileName));
  ASSERT_EQ(host.load(), 1);
  host.send(tmod::kThrowOn, DM_LOAD);  // the next DM_LOAD answers 0
  EXPECT_FALSE(host.start("Balanca"));
  EXPECT_EQ(host.messages(), (std::vector<std::uint32_t>{DM_LOAD, tmod::kThrowOn, DM_LOAD}));
  EXPECT_FALSE(host.loaded());
}

TEST_F(ModuleHostTest, RefusedOpenFreesAndUnloads) {
  ModuleHost host(checkout.path(tmod::kFileName));
  ASSERT_EQ(host.load(), 1);
  host.send(tmod::kThrowOn, DM_OPEN);  // the next DM_OPEN answers 0
  EXPECT_FALSE(host.start("Balanca"));
  EXPECT_EQ(host.messages(),
            (std::vector<std::uint32_t>{DM_LOAD, tmod::kThrowOn, DM_LOAD, DM_OPEN, DM_FREE}));
  EXPECT_FALSE(host.loaded());
}

TEST_F(ModuleHostTest, IdleCallOutsideAnyMessageIsCountedApart) {
  ModuleHost host(checkout.path(tmod::kFileName));
  ModuleHost::idleCallback()();
  EXPECT_EQ(host.idleCalls(), 0u);
  EXPECT_EQ(host.idleCallsOutsideMessages(), 1u);
}

}  // namespace
