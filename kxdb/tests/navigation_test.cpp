// Searching and walking by index, saved positions, and the maintenance
// operations that rebuild a table's files.
#include <gtest/gtest.h>

#include "kx/testing/file_faults.h"
#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

// Exercises key lookups, index walks, saved positions and the operations that rebuild the table's
// files, on a small product table. SetUp creates and selects the code index while the table is
// still empty, so the inserts that follow fill it. The tests share one connection and one record
// buffer; a read or a locate sets the current position from which a later step, delete or save
// starts. With index -1 selected, the same calls work by record number instead of by key.
class NavigationTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
    ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
    // Insertion order fixes the record numbers, M 0, C 1, X 2 and F 3, while the index walks C, F,
    // M, X. The tests below count on both orders.
    for (const char* code : {"M", "C", "X", "F"}) ASSERT_EQ(insert({code, 1, "1"}), DB_OK);
  }
  // Holds one whole product record; the restructure test, whose records grow, brings its own
  // larger buffer.
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(25);
};

TEST_F(NavigationTest, LocateTakesTheFirstEqualOrGreater) {
  ASSERT_EQ(DBASE_Localiza(db_, "D", record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "F");
  // Lower case finds the upper-case key. In plain byte order "m" sorts after "X", and the search
  // would run off the end as "Y" does.
  ASSERT_EQ(DBASE_Localiza(db_, "m", record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "M");
  EXPECT_EQ(DBASE_Localiza(db_, "Y", record_.data()), DB_NAO_ENCONTRADO);
  // Le wants the exact key, so "D" fails here although Localiza settled on F for it.
  EXPECT_EQ(DBASE_Le(db_, "D", record_.data()), DB_NAO_ENCONTRADO);
  ASSERT_EQ(DBASE_Le(db_, "C", record_.data()), DB_OK);
  ASSERT_EQ(DBASE_Proximo(db_, record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "F");
}

// A lookup repeated finds its index pages in the cache: the record is the
// only thing read from disk.
TEST_F(NavigationTest, ARepeatedLookupReadsOnlyTheRecord) {
  // Enough keys to give the index levels below its root; with four keys there would be no lower
  // pages to count.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(insert({"K" + std::to_string(i), i, "1"}), DB_OK);
  ASSERT_EQ(DBASE_Flush(db_), DB_OK);
  // Closing and reopening makes the first lookup fetch its index pages from disk again.
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  constexpr std::uint32_t kPage = 1024;
  {
    // The inner block ends this counter before the second one starts, so each lookup is counted by
    // itself.
    kx::testing::FileFaults first;
    ASSERT_EQ(DBASE_Le(db_, "K999", record_.data()), DB_OK);
    EXPECT_GE(first.reads(kPage), 2);  // below the root, down to the leaf
  }
  kx::testing::FileFaults again;
  ASSERT_EQ(DBASE_Le(db_, "K999", record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "K999");
  EXPECT_EQ(again.reads(kPage), 0);
  EXPECT_EQ(again.reads(25), 1);
  // One read in total, of whatever size: together with the line above, nothing but the 25-byte
  // record was fetched.
  EXPECT_EQ(again.reads(), 1);
}

TEST_F(NavigationTest, ExistsMovesNoCurrentRecord) {
  ASSERT_EQ(DBASE_Le(db_, "C", record_.data()), DB_OK);
  EXPECT_EQ(DBASE_Existe(db_, "X"), DB_OK);
  EXPECT_EQ(DBASE_Existe(db_, "Q"), DB_NAO_ENCONTRADO);
  // The step goes on from C and gives F. Had the check for X moved the position, there would be no
  // next record.
  ASSERT_EQ(DBASE_Proximo(db_, record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "F");
  ASSERT_EQ(DBASE_IndiceAtualId(db_, -1), DB_OK);
  // Without an index the key is a pointer to a record number. Four records are numbered 0 to 3, so
  // 3 exists and 4 is just past the end.
  std::int32_t n = 3;
  EXPECT_EQ(DBASE_Existe(db_, &n), DB_OK);
  n = 4;
  EXPECT_EQ(DBASE_Existe(db_, &n), DB_NAO_ENCONTRADO);
}

TEST_F(NavigationTest, SavedPositionComesBack) {
  POSICAO saved{};
  ASSERT_EQ(DBASE_Le(db_, "F", record_.data()), DB_OK);
  // A null record buffer saves the current position into the structure; passing a buffer, as
  // further down, goes back to the saved one and reads its record.
  ASSERT_EQ(DBASE_Posiciona(db_, &saved, nullptr), DB_OK);
  EXPECT_EQ(saved.registro, 3);
  EXPECT_STREQ(saved.chave, "F");
  ASSERT_EQ(DBASE_Ultimo(db_, record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "X");
  ASSERT_EQ(DBASE_Posiciona(db_, &saved, record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "F");
  // Stepping on to M shows that the place in the index came back too, not just the record's
  // contents.
  ASSERT_EQ(DBASE_Proximo(db_, record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "M");
  // Gone since: not found. Without an index there is no position to keep.
  ASSERT_EQ(DBASE_Le(db_, "F", record_.data()), DB_OK);
  ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
  EXPECT_EQ(DBASE_Posiciona(db_, &saved, record_.data()), DB_NAO_ENCONTRADO);
  // The key held by another record since is not that entry either.
  ASSERT_EQ(insert({"F", 2, "9"}), DB_OK);
  EXPECT_EQ(DBASE_Posiciona(db_, &saved, record_.data()), DB_NAO_ENCONTRADO);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, -1), DB_OK);
  EXPECT_EQ(DBASE_Posiciona(db_, &saved, nullptr), DB_CAMPO_INVALIDO);
}

TEST_F(NavigationTest, WalkingPastADeletedCurrentEntry) {
  ASSERT_EQ(DBASE_Le(db_, "F", record_.data()), DB_OK);
  ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
  // The deleted F still marks a place between C and M, so the walk goes on to M, and back from M
  // it passes straight to C.
  ASSERT_EQ(DBASE_Proximo(db_, record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "M");
  ASSERT_EQ(DBASE_Anterior(db_, record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "C");
  EXPECT_EQ(DBASE_Anterior(db_, record_.data()), DB_NAO_ENCONTRADO);
}

TEST_F(NavigationTest, ReindexFillsFreshIndexesFromLiveRecords) {
  ASSERT_EQ(DBASE_Le(db_, "C", record_.data()), DB_OK);
  ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
  // Number 7 is used by no other record, so this one survives the unique number index filled
  // below.
  ASSERT_EQ(insert({"X2", 1, "7"}), DB_OK);
  // The indexes to fill are made anew.
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_CRIA_INDICE), DB_OK);
  // The fill meets the live records as M, X, F, X2. M takes number 1, X and F are refused for
  // repeating it, and X2 enters with 7, which leaves M and X2 in both indexes.
  ASSERT_EQ(DBASE_Indexa(db_, nullptr, nullptr), DB_OK);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 3), DB_OK);
  // Three live records share number 1 in a unique index: the first keeps it.
  ASSERT_EQ(DBASE_Le(db_, "1", record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "M");
  ASSERT_EQ(DBASE_Le(db_, "7", record_.data()), DB_OK);
  EXPECT_EQ(codeOf(record_), "X2");
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  EXPECT_EQ(DBASE_Le(db_, "C", record_.data()), DB_NAO_ENCONTRADO);
  ASSERT_EQ(DBASE_Le(db_, "X2", record_.data()), DB_OK);
  // A record refused by one index is in none of them.
  EXPECT_EQ(DBASE_Le(db_, "F", record_.data()), DB_NAO_ENCONTRADO);
}

TEST_F(NavigationTest, PackDropsDeletedRecords) {
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  // Taken before the delete, as the size to compare the packed file with.
  const std::size_t size = folder_.read("produtos.dat").size();
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  // No index is attached after the reopen, so this reads by number, and record 0 is M.
  std::int32_t n = 0;
  ASSERT_EQ(DBASE_Le(db_, &n, record_.data()), DB_OK);
  ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
  // This index is created empty after the delete; the lookups at the end find F in it because the
  // pack filled it.
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "novo", 1, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_OK);
  EXPECT_EQ(DBASE_NRegistros(db_), 3);
  EXPECT_EQ(folder_.read("produtos.dat").size(), size - 25);
  // Walking by record number shows that the survivors moved down one place and kept their order:
  // C, X, F.
  ASSERT_EQ(DBASE_IndiceAtualId(db_, -1), DB_OK);
  std::vector<std::string> codes;
  for (int r = DBASE_Primeiro(db_, record_.data()); r == DB_OK;
       r = DBASE_Proximo(db_, record_.data())) {
    codes.push_back(codeOf(record_));
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"C", "X", "F"}));
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  ASSERT_EQ(DBASE_Le(db_, "F", record_.data()), DB_OK);
  EXPECT_EQ(DBASE_Le(db_, "M", record_.data()), DB_NAO_ENCONTRADO);
}

TEST_F(NavigationTest, RestructureAppendsAFieldAndKeepsTheOldFile) {
  const std::string old = folder_.read("produtos.dat");
  std::vector<CAMPO> fields = productFields();
  fields.push_back(field("NOVO", TC_INT32, 4));
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  ASSERT_EQ(DBASE_AtualizaEstrutura(db_, &s, nullptr, nullptr), DB_OK);
  // The restructure leaves the table closed, so it counts no records until it is opened again.
  EXPECT_EQ(DBASE_NRegistros(db_), 0);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  EXPECT_EQ(DBASE_NRegistros(db_), 4);
  // 25 bytes of old fields plus 4 for the new one. The 0xEE filling makes sure that zeros found in
  // the new field were put there by the read.
  std::vector<std::uint8_t> record(29, 0xEE);
  std::int32_t n = 2;
  ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "X");
  // The OR of the four bytes is zero just when each of them is zero.
  EXPECT_EQ(record[25] | record[26] | record[27] | record[28], 0);
  EXPECT_TRUE(folder_.exists("produtos.BAK") || folder_.exists("PRODUTOS.BAK"));
}

}  // namespace
}  // namespace kx::kxdb::test
