// A table held by another program: refused at once when the caller will not
// wait, else after the wait's bound; a crash marker the reader cannot act on
// is refused.
#include <gtest/gtest.h>

#include "../table_fixture.h"
#include "kx/testing/child_process.h"
#include "kx/testing/virtual_clock.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::VirtualClock;
using kx::testing::withChildHolding;

class LockWaitTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  }
  bool holdExclusive() {
    CONEXAO c = 0;
    return DBASE_Conecta(&c, folder_.windows().c_str()) == DB_OK &&
           DBASE_Abre(c, "produtos", 0x02 | DB_EXCLUSIVO) == DB_OK;
  }
};

TEST_F(LockWaitTest, NoWaitGivesUpAtOnce) {
  VirtualClock clock;
  const std::uint32_t start = clock.now();
  int result = 0;
  ASSERT_TRUE(withChildHolding(
      [&] { return holdExclusive(); },
      [&] { result = DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO | DB_NAO_ESPERA); }));
  EXPECT_EQ(result, DB_ARQUIVO_BLOQUEADO);
  EXPECT_EQ(clock.now(), start);
}

TEST_F(LockWaitTest, AWaitWithoutAWindowEndsAtItsBound) {
  VirtualClock clock;
  const std::uint32_t start = clock.now();
  int result = 0;
  ASSERT_TRUE(
      withChildHolding([&] { return holdExclusive(); },
                       [&] { result = DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO); }));
  EXPECT_EQ(result, DB_ARQUIVO_BLOQUEADO);
  EXPECT_GE(clock.now() - start, 30000u);
  EXPECT_LE(clock.now() - start, 30100u);
  // Free again: the open goes through.
  EXPECT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
}

TEST_F(LockWaitTest, AMarkerLeftByADeadWriterIsRefusedToAReader) {
  folder_.write("produtos.ixm", "prodcod 1 0\r\n");
  EXPECT_EQ(DBASE_Abre(db_, "produtos", DB_COMPARTILHADO), DB_CABECALHO_INVALIDO);
  EXPECT_TRUE(folder_.exists("produtos.ixm"));
  // A writer rebuilds the index it names, and the marker goes.
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  EXPECT_FALSE(folder_.exists("produtos.ixm"));
  EXPECT_EQ(folder_.read("prodcod.idx").size(), 1074u);
  // A marker its writer still holds is left alone.
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
  ASSERT_TRUE(folder_.exists("produtos.ixm"));
  CONEXAO other = 0;
  ASSERT_EQ(DBASE_Conecta(&other, folder_.windows().c_str()), DB_OK);
  EXPECT_EQ(DBASE_Abre(other, "produtos", DB_COMPARTILHADO), DB_OK);
  EXPECT_TRUE(folder_.exists("produtos.ixm"));
  DBASE_Desconecta(other);
}

}  // namespace
}  // namespace kx::kxdb::test
