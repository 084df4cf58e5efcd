// Refresh, load check and file date through DriverProc, from a second folder.
#include "flatfiles_fixture.h"

namespace kx::data {
namespace {

class RefreshTest : public FlatFilesTest {
 protected:
  RefreshTest() {
    writeProducts({{123, "7891000100103", "ARROZ", 1990}}, work, "20261216");
    writeProducts({{123, "7891000100103", "ARROZ", 2190}, {456, "7891000200200", "FEIJAO", 899}},
                  store, "20261217");
  }
  double price(void* plu, const char* code) {
    Guarded record("REGPLU", sizeof(REGPLU));
    EXPECT_EQ(host->read(plu, 0, POS_CHAVE, code, &record), 0);
    return record.as<REGPLU>().PRECO;
  }
};

TEST_F(RefreshTest, OpenProductsAreRefreshedAndReopened) {
  void* plu = openObject(1);
  EXPECT_DOUBLE_EQ(price(plu, "123"), 19.90);
  ASSERT_EQ(host->object(DrvDADOS_Atualiza, plu), 0);
  EXPECT_DOUBLE_EQ(price(plu, "123"), 21.90);
  Guarded record("REGPLU", sizeof(REGPLU));
  EXPECT_EQ(host->read(plu, 1, POS_CHAVE, "7891000200200", &record), 0);
}

TEST_F(RefreshTest, FileDateFollowsTheRefresh) {
  void* plu = openObject(1);
  std::string date, time;
  ASSERT_EQ(host->fileDate(plu, &date, &time), 0);
  EXPECT_EQ(date, "20261216");
  EXPECT_EQ(time, "100000");
  ASSERT_EQ(host->object(DrvDADOS_Atualiza, plu), 0);
  ASSERT_EQ(host->fileDate(plu, &date, &time), 0);
  EXPECT_EQ(date, "20261217");
}

TEST_F(RefreshTest, TruncatedBaseFileIsNotTaken) {
  const std::string full = store.read("plubase.txt");
  store.write("plubase.txt", full.substr(0, full.size() - 150));
  const std::string old = work.read("plubase.txt");
  void* plu = openObject(1);
  EXPECT_EQ(host->object(DrvDADOS_Atualiza, plu), DADOS_ERRO);
  EXPECT_EQ(work.read("plubase.txt"), old);
  EXPECT_DOUBLE_EQ(price(plu, "123"), 19.90);
}

TEST_F(RefreshTest, LoadCheckComparesHeadersOnlyWhenSet) {
  void* plu = openObject(1);
  EXPECT_EQ(host->object(DrvDADOS_VerificaCarga, plu), 0);
  settings("VericarPlu=1\r\n");
  plu = openObject(1);
  EXPECT_EQ(host->object(DrvDADOS_VerificaCarga, plu), 1);
  ASSERT_EQ(host->object(DrvDADOS_Atualiza, plu), 0);
  EXPECT_EQ(host->object(DrvDADOS_VerificaCarga, plu), 0);
}

TEST_F(RefreshTest, CustomersBringTheirCompanionFiles) {
  store.write("cclib.txt", TableText("CLIB", 16, {Line(27).number(0, 16, 1).put(16, "1")}).text());
  store.write("cclin.txt", TableText("CLIN", 35, {Line(45).put(0, "ANA").number(35, 8, 1)}).text());
  // The companion files are not this module's tables: any tag is taken.
  store.write("cclid.txt", TableText("DADO", 16, {Line(68).number(0, 16, 1)}).text());
  store.write("cclib2.txt", TableText("CLIB", 21, {Line(37).number(21, 16, 1)}).text());
  void* customers = nullptr;
  ASSERT_EQ(host->create(4, &customers), 0);
  ASSERT_EQ(host->object(DrvDADOS_Atualiza, customers), 0);
  for (const char* name : {"cclib.txt", "cclin.txt", "cclid.txt", "cclib2.txt"}) {
    EXPECT_EQ(work.read(name), store.read(name)) << name;
  }
  std::remove(store.nativePath("cclib.txt").c_str());
  EXPECT_EQ(host->object(DrvDADOS_Atualiza, customers), DADOS_ERRO);
}

}  // namespace
}  // namespace kx::data
