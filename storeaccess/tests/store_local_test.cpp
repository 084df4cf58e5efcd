// Local paths, and copies between the checkout and the store server.
#include <cstring>
#include <filesystem>
#include <string>

#include "kx/storeaccess/kxts_frame.h"
#include "scratch_folder.h"
#include "store_fixture.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;
using kx::testing::StoreFault;
using kx::testing::StoreFaultRule;

class StoreLocal : public StoreServerFixture {
 protected:
  std::string L(const std::string& name) const { return dir_.path(name); }
  ScratchFolder dir_;
};

TEST_F(StoreLocal, FileRoundTrip) {
  std::int32_t h = 0;
  ASSERT_EQ(StoreCreate(L("a.dat").c_str(), &h), 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(StoreWrite(h, "0123456789", 10), 1);
  EXPECT_EQ(StoreSize(h), 10);
  EXPECT_EQ(StoreSeek(h, 4, 0), 4);
  char buffer[8] = {};
  EXPECT_EQ(StoreRead(h, buffer, 3), 3);
  EXPECT_STREQ(buffer, "456");
  StoreClose(h);
  EXPECT_EQ(dir_.read("a.dat"), "0123456789");
  EXPECT_EQ(StoreExists(L("a.dat").c_str()), 1);
  EXPECT_EQ(StoreRename(L("a.dat").c_str(), L("b.dat").c_str()), 1);
  EXPECT_EQ(StoreMakeDir(L("sub").c_str()), 1);
  EXPECT_EQ(StoreDelete(L("b.dat").c_str()), 1);
  EXPECT_EQ(StoreExists(L("b.dat").c_str()), 0);
  EXPECT_EQ(StoreOpen(L("b.dat").c_str(), RFOPEN_READ, &h), RFERR_NOTFOUND);
}

TEST_F(StoreLocal, OneLocalLocationServesEveryLocalPath) {
  ScratchFolder other;
  std::int32_t h = 0;
  ASSERT_EQ(StoreCreate(L("x").c_str(), &h), 0);
  StoreClose(h);
  ASSERT_EQ(StoreCreate(other.path("y").c_str(), &h), 0);
  StoreClose(h);
  EXPECT_EQ(context_.LocationCount, 1);
  CKXRF_BASE* local = context_.Locations[0];
  const RFADDRESS* a = local->Vtbl->GetAddress(local);
  EXPECT_EQ(+a->Kind, RFKIND_LOCAL);
  EXPECT_EQ(std::string(a->Path), L("x") + "\\") << "the root is the first local path, made full";
}

TEST_F(StoreLocal, CapitalPrefixIsALocalPath) {
  char host[128] = "?", path[257] = "";
  std::int32_t port = -1;
  const std::string text = "KXTS://" + dir_.folderName();
  EXPECT_EQ(ParseLocation(text.c_str(), host, &port, path), 0);
  EXPECT_EQ(port, 0);
  EXPECT_STREQ(host, "");
  ASSERT_GT(std::strlen(path), 0u);
  EXPECT_EQ(path[std::strlen(path) - 1], '\\');
}

TEST_F(StoreLocal, CopyToTheServerReplacesTheTargetWhole) {
  ASSERT_TRUE(Connect());
  dir_.write("log.txt", std::string(200000, 'l'));
  Put("log.txt", "yesterday");
  EXPECT_EQ(StoreCopy(L("log.txt").c_str(), Remote("log.txt").c_str()), 1);
  EXPECT_EQ(Get("log.txt"), std::string(200000, 'l'));
  EXPECT_FALSE(std::filesystem::exists(Local("log.txt.$$$")));
}

TEST_F(StoreLocal, FailedCopyToTheServerKeepsTheOldTarget) {
  ASSERT_TRUE(Connect());
  dir_.write("log.txt", std::string(200000, 'l'));
  Put("log.txt", "yesterday");
  server_->addFault(StoreFaultRule{StoreFault::kCloseMidData, RFCMD_WRITE, 0, 1, 0});
  EXPECT_EQ(StoreCopy(L("log.txt").c_str(), Remote("log.txt").c_str()), 0);
  EXPECT_EQ(Get("log.txt"), "yesterday");
}

TEST_F(StoreLocal, CopyFromTheServerReplacesTheLocalTarget) {
  ASSERT_TRUE(Connect());
  Put("table.dat", std::string(300000, 't'));
  dir_.write("table.dat", "old");
  EXPECT_EQ(StoreCopy(Remote("table.dat").c_str(), L("table.dat").c_str()), 1);
  EXPECT_EQ(dir_.read("table.dat"), std::string(300000, 't'));
  EXPECT_FALSE(dir_.exists("table.dat.$$$"));
}

TEST_F(StoreLocal, FailedCopyFromTheServerKeepsTheLocalTarget) {
  ASSERT_TRUE(Connect());
  Put("table.dat", std::string(300000, 't'));
  dir_.write("table.dat", "old");
  server_->addFault(StoreFaultRule{StoreFault::kCloseMidData, RFCMD_READ, 0, 1, 1000});
  EXPECT_EQ(StoreCopy(Remote("table.dat").c_str(), L("table.dat").c_str()), 0);
  EXPECT_EQ(dir_.read("table.dat"), "old");
  EXPECT_FALSE(dir_.exists("table.dat.$$$"));
}

TEST_F(StoreLocal, CopyBetweenLocalPaths) {
  dir_.write("a", "content");
  EXPECT_EQ(StoreCopy(L("a").c_str(), L("b").c_str()), 1);
  EXPECT_EQ(dir_.read("b"), "content");
  EXPECT_EQ(StoreCopy(L("missing").c_str(), L("b").c_str()), 0);
  EXPECT_EQ(dir_.read("b"), "content");
}

TEST_F(StoreLocal, RenameBetweenTheCheckoutAndTheServerIsRefused) {
  ASSERT_TRUE(Connect());
  dir_.write("a", "x");
  EXPECT_EQ(StoreRename(L("a").c_str(), Remote("a").c_str()), 0);
  EXPECT_TRUE(dir_.exists("a"));
}

TEST_F(StoreLocal, ProfilesThroughTheLocalLocation) {
  std::int32_t h = 0;
  ASSERT_EQ(StoreCreate(L("seed").c_str(), &h), 0);
  StoreClose(h);
  CKXRF_BASE* local = context_.Locations[0];
  const std::string ini = L("setup.ini");
  EXPECT_NE(local->Vtbl->WriteProfileString(local, "Loja", "Caixa", "007", ini.c_str()), 0);
  char value[8];
  EXPECT_EQ(
      local->Vtbl->GetProfileString(local, "LOJA", "caixa", "", value, sizeof value, ini.c_str()),
      3u);
  EXPECT_STREQ(value, "007");
}

TEST_F(StoreLocal, FullPathOfALocalFolder) {
  char path[260];
  std::snprintf(path, sizeof path, "%s", dir_.folderName().c_str());
  EXPECT_EQ(StoreFullPath(path), 1);
  EXPECT_EQ(std::string(path), dir_.folderName() + "\\");
}

}  // namespace
