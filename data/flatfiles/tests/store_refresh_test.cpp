// Refresh from the store server through the front-end's store-access
// context, as a checkout takes fresh tables from the store.
#include "flatfiles_fixture.h"
#include "kx/storeaccess/store.h"
#include "kx/testing/store_server.h"

namespace kx::data {
namespace {

class StoreRefreshTest : public FlatFilesTest {
 protected:
  StoreRefreshTest() : server(serverFolder.native()) {
    // The front-end's part: its context, connected to the store server.
    StoreContextInit(&context, 0x1234, 0x56);
    StoreSetContext(&context);
    EXPECT_EQ(StoreConnect(server.url().c_str()), 1);
    settings("VericarPlu=1\r\n");
    EXPECT_EQ(host->folders(work.windows(), server.url() + "\\", &context), 0);
    writeProducts({{123, "7891000100103", "ARROZ", 1990}}, work, "20261216");
    writeProducts({{123, "7891000100103", "ARROZ", 2190}, {456, "7891000200200", "FEIJAO", 899}},
                  serverFolder, "20261217");
  }
  ~StoreRefreshTest() override {
    host.reset();  // the module lets go of the context first
    StoreContextDestroy(&context);
    StoreSetContext(nullptr);
  }
  double price(void* plu, const char* code) {
    Guarded record("REGPLU", sizeof(REGPLU));
    EXPECT_EQ(host->read(plu, 0, POS_CHAVE, code, &record), 0);
    return record.as<REGPLU>().PRECO;
  }

  kx::testing::TempFolder serverFolder;
  kx::testing::StoreServer server;
  KXRFCONTEXT context{};
};

TEST_F(StoreRefreshTest, ProductsComeFromTheStoreServer) {
  void* plu = openObject(1);
  EXPECT_EQ(host->object(DrvDADOS_VerificaCarga, plu), 1);
  EXPECT_DOUBLE_EQ(price(plu, "123"), 19.90);
  ASSERT_EQ(host->object(DrvDADOS_Atualiza, plu), 0);
  EXPECT_DOUBLE_EQ(price(plu, "123"), 21.90);
  EXPECT_DOUBLE_EQ(price(plu, "456"), 8.99);
  EXPECT_EQ(host->object(DrvDADOS_VerificaCarga, plu), 0);
  std::string date;
  ASSERT_EQ(host->fileDate(plu, &date, nullptr), 0);
  EXPECT_EQ(date, "20261217");
  for (const char* name : {"plubase.txt", "plu01.txt", "plu02.txt", "plu02s.txt"}) {
    EXPECT_EQ(work.read(name), serverFolder.read(name)) << name;
  }
  EXPECT_EQ(server.openFiles(), 0);
}

TEST_F(StoreRefreshTest, CutServerFileLeavesTheWorkingCopy) {
  const std::string full = serverFolder.read("plubase.txt");
  serverFolder.write("plubase.txt", full.substr(0, full.size() - 100));
  void* plu = openObject(1);
  EXPECT_EQ(host->object(DrvDADOS_Atualiza, plu), DADOS_ERRO);
  EXPECT_EQ(host->errorText(), "Erro 11");
  EXPECT_DOUBLE_EQ(price(plu, "123"), 19.90);
}

TEST_F(StoreRefreshTest, BrokenConnectionChangesNothing) {
  server.addFault({kx::testing::StoreFault::kCloseMidData, 0, 0, -1, 10});
  StoreSetServerTimeouts(200, 200, 200);
  const std::string old = work.read("plubase.txt");
  void* plu = openObject(1);
  EXPECT_EQ(host->object(DrvDADOS_Atualiza, plu), DADOS_ERRO);
  EXPECT_EQ(work.read("plubase.txt"), old);
  EXPECT_DOUBLE_EQ(price(plu, "123"), 19.90);
  StoreSetServerTimeouts(10000, 30000, 10000);
}

}  // namespace
}  // namespace kx::data
