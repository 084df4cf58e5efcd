// A Windows share as the second folder. On this platform "\\server\share\..."
// lies below the folder named by KX_UNC_ROOT.
#include <filesystem>

#include "../flatfiles_fixture.h"
#include "kx/testing/scoped_env.h"

namespace kx::data {
namespace {

class ShareRefreshTest : public FlatFilesTest {
 protected:
  kx::testing::TempFolder shares;
  kx::testing::ScopedEnv uncRoot_{"KX_UNC_ROOT", shares.native()};
};

TEST_F(ShareRefreshTest, ProductsComeFromAShare) {
  writeProducts({{123, "7891000100103", "ARROZ", 1990}}, work, "20261216");
  writeProducts({{123, "7891000100103", "ARROZ", 2190}}, store, "20261217");
  const std::string shared = shares.native() + "/central/loja/dados/";
  std::filesystem::create_directories(shared);
  for (const char* name : {"plubase.txt", "plu01.txt", "plu02.txt", "plu02s.txt"}) {
    std::filesystem::copy_file(store.nativePath(name), shared + name);
  }
  ASSERT_EQ(host->folders(work.windows(), "\\\\central\\loja\\dados\\"), 0);
  void* plu = openObject(1);
  ASSERT_EQ(host->object(DrvDADOS_Atualiza, plu), 0);
  Guarded record("REGPLU", sizeof(REGPLU));
  ASSERT_EQ(host->read(plu, 0, POS_CHAVE, "123", &record), 0);
  EXPECT_DOUBLE_EQ(+record.as<REGPLU>().PRECO, 21.90);
  EXPECT_EQ(work.read("plubase.txt"), store.read("plubase.txt"));
}

}  // namespace
}  // namespace kx::data
