// The record count an insert works from, and writes on a table opened for
// reading only.
#include <gtest/gtest.h>

#include "kx/testing/file_faults.h"
#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::FileFaults;

std::string codeAt(CONEXAO db, std::int32_t number) {
  std::vector<std::uint8_t> record(25);
  if (DBASE_Le(db, &number, record.data()) != DB_OK) return "?";
  return codeOf(record);
}

// A table opened denying others writing changes size only through this
// connection: inserts go on from their own count, with no size query that
// could fail or cost a call per record.
TEST_F(TableTest, InsertsUnderADenyWriteOpenNeedNoSizeQuery) {
  createProducts();
  ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  for (std::uint32_t deny : {DB_EXCLUSIVO, DB_NEGA_ESCRITA}) {
    SCOPED_TRACE(deny);
    ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | deny), DB_OK);
    const std::int32_t before = DBASE_NRegistros(db_);
    ASSERT_EQ(insert({"B", 2, "2"}), DB_OK);
    {
      FileFaults faults;
      faults.failFileSizes(100);
      ASSERT_EQ(insert({"C", 3, "3"}), DB_OK);
      ASSERT_EQ(insert({"D", 4, "4"}), DB_OK);
    }
    EXPECT_EQ(DBASE_NRegistros(db_), before + 3);
    EXPECT_EQ(codeAt(db_, before), "B");
    EXPECT_EQ(codeAt(db_, before + 1), "C");
    EXPECT_EQ(codeAt(db_, before + 2), "D");
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  }
}

// A shared table may grow by another writer between two inserts of ours:
// each insert appends after whatever the file holds by then.
TEST_F(TableTest, InsertsIntoASharedTableFollowAnotherWritersAppends) {
  createProducts();
  CONEXAO other = 0;
  ASSERT_EQ(DBASE_Conecta(&other, folder_.windows().c_str()), DB_OK);
  ASSERT_EQ(DBASE_Abre(other, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
  std::vector<std::uint8_t> record = productRecord({"B", 2, "2"});
  ASSERT_EQ(DBASE_Insere(other, record.data()), DB_OK);
  ASSERT_EQ(insert({"C", 3, "3"}), DB_OK);
  ASSERT_EQ(DBASE_Insere(other, productRecord({"D", 4, "4"}).data()), DB_OK);
  EXPECT_EQ(DBASE_NRegistros(db_), 4);
  EXPECT_EQ(codeAt(db_, 0), "A");
  EXPECT_EQ(codeAt(db_, 1), "B");
  EXPECT_EQ(codeAt(db_, 2), "C");
  EXPECT_EQ(codeAt(db_, 3), "D");
  DBASE_Desconecta(other);
}

// A lookup by index needs no size query; a record past the count this
// connection knows (another writer's, met through an index attached since)
// is still read.
TEST_F(TableTest, LookupsByIndexReadTheSizeOnlyPastTheKnownCount) {
  createProducts();
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  std::vector<std::uint8_t> record(25);
  {
    FileFaults faults;
    faults.failFileSizes(100);
    EXPECT_EQ(DBASE_Le(db_, "A", record.data()), DB_OK);
    EXPECT_EQ(DBASE_Localiza(db_, "0", record.data()), DB_OK);
    EXPECT_EQ(codeOf(record), "A");
    EXPECT_EQ(DBASE_Existe(db_, "Z"), DB_NAO_ENCONTRADO);
    EXPECT_EQ(DBASE_Primeiro(db_, record.data()), DB_OK);
    EXPECT_EQ(DBASE_Proximo(db_, record.data()), DB_NAO_ENCONTRADO);
    EXPECT_EQ(DBASE_Ultimo(db_, record.data()), DB_OK);
    EXPECT_EQ(codeOf(record), "A");
  }

  // The table open here counts one record; another writer appends one and
  // writes its index out before this connection attaches the index again.
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  CONEXAO other = 0;
  ASSERT_EQ(DBASE_Conecta(&other, folder_.windows().c_str()), DB_OK);
  ASSERT_EQ(DBASE_Abre(other, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(other, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(DBASE_Insere(other, productRecord({"B", 2, "2"}).data()), DB_OK);
  ASSERT_EQ(DBASE_Insere(other, productRecord({"C", 3, "3"}).data()), DB_OK);
  ASSERT_EQ(DBASE_Flush(other), DB_OK);
  DBASE_Desconecta(other);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  // A walk over more entries than the count known is not taken for a loop.
  ASSERT_EQ(DBASE_Primeiro(db_, record.data()), DB_OK);
  for (const char* code : {"B", "C"}) {
    ASSERT_EQ(DBASE_Proximo(db_, record.data()), DB_OK);
    EXPECT_EQ(codeOf(record), code);
  }
  EXPECT_EQ(DBASE_Proximo(db_, record.data()), DB_NAO_ENCONTRADO);
  ASSERT_EQ(DBASE_Le(db_, "B", record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "B");
}

// Writes on a table opened for reading fail as a refused file write does
// (-1), after the checks that come before the write; nothing changes.
TEST_F(TableTest, WritesOnAReadOnlyTableAnswerMinusOne) {
  createProducts();
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_CRIA_INDICE | DB_DUPLICADAS), DB_OK);
  ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  const std::string table = folder_.read("produtos.dat");
  const std::string index = folder_.read("prodcod.idx");
  const std::string numbers = folder_.read("prodnum.idx");

  ASSERT_EQ(DBASE_Abre(db_, "produtos", DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_DUPLICADAS), DB_OK);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  EXPECT_EQ(insert({"B", 2, "2"}), DB_ERRO);
  EXPECT_EQ(insert({"C", 3, "3X"}), DB_CAMPO_INVALIDO);
  std::vector<std::uint8_t> record(25);
  ASSERT_EQ(DBASE_Le(db_, "A", record.data()), DB_OK);
  std::vector<std::uint8_t> changed = productRecord({"E", 5, "5"});
  EXPECT_EQ(DBASE_Grava(db_, changed.data()), DB_ERRO);
  EXPECT_EQ(DBASE_Exclui(db_), DB_ERRO);
  EXPECT_EQ(DBASE_Existe(db_, "B"), DB_NAO_ENCONTRADO);
  EXPECT_EQ(DBASE_Existe(db_, "E"), DB_NAO_ENCONTRADO);
  EXPECT_EQ(DBASE_Le(db_, "A", record.data()), DB_OK);
  EXPECT_EQ(DBASE_NRegistros(db_), 1);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  EXPECT_EQ(folder_.read("produtos.dat"), table);
  EXPECT_EQ(folder_.read("prodcod.idx"), index);
  EXPECT_EQ(folder_.read("prodnum.idx"), numbers);
}

}  // namespace
}  // namespace kx::kxdb::test
