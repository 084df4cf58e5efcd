// The exports no data module calls: the table file's time, deleting a table,
// the lock calls, choosing the order by field name, and an open that asks to
// create.
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

class ReachTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
    for (const char* code : {"M", "C", "X"}) ASSERT_EQ(insert({code, 1, "1"}), DB_OK);
  }
};

TEST_F(ReachTest, TheTableFileTimeIsSetAndReadBack) {
  ASSERT_EQ(DBASE_AlteraUltimaGravacao(db_, 2024, 2, 29, 23, 58, 7), DB_OK);
  std::int32_t t[6] = {};
  ASSERT_EQ(DBASE_UltimaGravacao(db_, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]), DB_OK);
  EXPECT_EQ(std::vector<std::int32_t>(t, t + 6),
            (std::vector<std::int32_t>{2024, 2, 29, 23, 58, 7}));
  // Any of the six may be left out.
  std::int32_t year = 0;
  EXPECT_EQ(DBASE_UltimaGravacao(db_, &year, nullptr, nullptr, nullptr, nullptr, nullptr), DB_OK);
  EXPECT_EQ(year, 2024);
  // Without an open table: -1; a bad handle: -5.
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  EXPECT_EQ(DBASE_UltimaGravacao(db_, &year, nullptr, nullptr, nullptr, nullptr, nullptr), DB_ERRO);
  EXPECT_EQ(DBASE_AlteraUltimaGravacao(db_, 2024, 1, 1, 0, 0, 0), DB_ERRO);
  EXPECT_EQ(DBASE_UltimaGravacao(41, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            DB_HANDLE_INVALIDO);
  EXPECT_EQ(DBASE_AlteraUltimaGravacao(0, 2024, 1, 1, 0, 0, 0), DB_HANDLE_INVALIDO);
}

TEST_F(ReachTest, DeletingTheTableRemovesItAndItsIndexes) {
  folder_.write("outro.idx", "another table's index");
  ASSERT_EQ(DBASE_ApagaArquivo(db_), DB_OK);
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"outro.idx"});
  // The connection stays, without a table.
  EXPECT_EQ(DBASE_NRegistros(db_), 0);
  EXPECT_EQ(DBASE_Abre(db_, "produtos", 0x02), DB_NAO_ENCONTRADO);
  createProducts();
  EXPECT_EQ(DBASE_NRegistros(db_), 0);
  EXPECT_EQ(DBASE_ApagaArquivo(41), DB_HANDLE_INVALIDO);
}

TEST_F(ReachTest, LockAcceptsAndLocksNothing) {
  EXPECT_EQ(DBASE_Lock(db_, 1, 1), DB_OK);
  CONEXAO other = 0;
  ASSERT_EQ(DBASE_Conecta(&other, folder_.windows().c_str()), DB_OK);
  ASSERT_EQ(DBASE_Abre(other, "produtos", 0x02 | DB_COMPARTILHADO | DB_NAO_ESPERA), DB_OK);
  std::vector<std::uint8_t> record = productRecord({"Z", 1, "1"});
  EXPECT_EQ(DBASE_Insere(other, record.data()), DB_OK);
  DBASE_Desconecta(other);
  EXPECT_EQ(DBASE_NRegistros(db_), 4);
  EXPECT_EQ(DBASE_Lock(41, 1, 1), DB_HANDLE_INVALIDO);
}

TEST_F(ReachTest, TrataLockDiretoAnswersThePreviousValue) {
  EXPECT_EQ(DBASE_TrataLockDireto(db_, 5), 1);
  EXPECT_EQ(DBASE_TrataLockDireto(db_, 0), 5);
  EXPECT_EQ(DBASE_TrataLockDireto(db_, 7), 0);
  // A bad handle answers 0, not -5.
  EXPECT_EQ(DBASE_TrataLockDireto(41, 3), 0);
  // Each connection keeps its own, from 1.
  CONEXAO other = 0;
  ASSERT_EQ(DBASE_Conecta(&other, nullptr), DB_OK);
  EXPECT_EQ(DBASE_TrataLockDireto(other, 2), 1);
  DBASE_Desconecta(other);
}

TEST_F(ReachTest, TheOrderIsChosenByFieldName) {
  std::vector<std::uint8_t> record(25);
  // Names match without regard to case.
  ASSERT_EQ(DBASE_IndiceAtual(db_, "codigo"), DB_OK);
  ASSERT_EQ(DBASE_Primeiro(db_, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "C");
  // A field without an index, and no such field: -11, the order kept.
  EXPECT_EQ(DBASE_IndiceAtual(db_, "PRECO"), DB_CAMPO_INVALIDO);
  EXPECT_EQ(DBASE_IndiceAtual(db_, "NADA"), DB_CAMPO_INVALIDO);
  ASSERT_EQ(DBASE_Proximo(db_, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "M");
  // Null: record-number order.
  ASSERT_EQ(DBASE_IndiceAtual(db_, nullptr), DB_OK);
  ASSERT_EQ(DBASE_Primeiro(db_, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "M");
  EXPECT_EQ(DBASE_IndiceAtual(41, "CODIGO"), DB_HANDLE_INVALIDO);
}

// An open given the create flag makes the file anew, empty, and then finds
// no header in it.
TEST_F(ReachTest, AnOpenThatCreatesEmptiesTheTableAndFailsTheHeader) {
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  EXPECT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_CRIA), DB_CABECALHO_INVALIDO);
  EXPECT_TRUE(folder_.exists("produtos.dat"));
  EXPECT_EQ(folder_.read("produtos.dat"), "");
  EXPECT_EQ(DBASE_Abre(db_, "produtos", 0x02), DB_CABECALHO_INVALIDO);
}

}  // namespace
}  // namespace kx::kxdb::test
