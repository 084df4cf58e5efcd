// Failures met half way: flushes and closes report them, refused or failed
// changes leave the indexes as they were, and copies never empty a table.
#include <gtest/gtest.h>

#include "kx/testing/file_faults.h"
#include "kx/testing/index_checker.h"
#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::FileFaults;

// Makes single file operations fail and checks both the answer and what is left on disk. The
// fixture leaves an open table with records A, B and C and a unique index on CODIGO as the current
// order, its last changes not yet flushed. Tests that need faults arm them inside a block, so that
// the checks after it run against working files, and then look records up or read the folder to
// see what survived.
class FaultTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
    ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
    for (const char* code : {"A", "B", "C"}) ASSERT_EQ(insert({code, 1, "1"}), DB_OK);
  }
  // Compares the code as well as the answer, so a lookup that lands on another record counts as
  // not found.
  bool found(const char* code) {
    std::vector<std::uint8_t> record(25);
    return DBASE_Le(db_, code, record.data()) == DB_OK && codeOf(record) == code;
  }
  // The table must be closed before this. Attaching without DB_CRIA_INDICE takes the index file
  // already in the folder, so later lookups show its real state.
  void reopen() {
    ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
    ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  }
};

TEST_F(FaultTest, FlushAndCloseReportWriteFailures) {
  {
    FileFaults faults;
    faults.failWrites(1);
    EXPECT_EQ(DBASE_Flush(db_), DB_ERRO_GRAVACAO);
  }
  {
    FileFaults faults;
    faults.failFlushes(1);
    EXPECT_EQ(DBASE_Flush(db_), DB_ERRO_GRAVACAO);
  }
  {
    // A close can fail on a write only if something is left to write, so the two failed flushes
    // above must not have dropped the pending changes.
    FileFaults faults;
    faults.failWrites(1);
    EXPECT_EQ(DBASE_Fecha(db_), DB_ERRO_GRAVACAO);
  }
  // The marker left behind has the next open rebuild the index.
  EXPECT_TRUE(folder_.exists("produtos.ixm"));
  reopen();
  EXPECT_FALSE(folder_.exists("produtos.ixm"));
  for (const char* code : {"A", "B", "C"}) EXPECT_TRUE(found(code)) << code;
}

TEST_F(FaultTest, AGoodFlushReleasesTheMarker) {
  // The inserts in SetUp put the marker there; it stays until a flush or a close succeeds, and the
  // next insert brings it back.
  EXPECT_TRUE(folder_.exists("produtos.ixm"));
  ASSERT_EQ(DBASE_Flush(db_), DB_OK);
  EXPECT_FALSE(folder_.exists("produtos.ixm"));
  ASSERT_EQ(insert({"D", 1, "1"}), DB_OK);
  EXPECT_TRUE(folder_.exists("produtos.ixm"));
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  EXPECT_FALSE(folder_.exists("produtos.ixm"));
}

TEST_F(FaultTest, AFailedRewriteLeavesTheIndexAsItWas) {
  std::vector<std::uint8_t> record(25);
  ASSERT_EQ(DBASE_Le(db_, "B", record.data()), DB_OK);
  std::vector<std::uint8_t> changed = productRecord({"Z", 2, "1"});
  {
    FileFaults faults;
    faults.failWrites(1);
    // The rewrite would move the key from B to Z. A failed write answers DB_ERRO, a failed seek
    // DB_ERRO_GRAVACAO; after both, B must still be found and Z must not.
    EXPECT_EQ(DBASE_Grava(db_, changed.data()), DB_ERRO);
  }
  EXPECT_TRUE(found("B"));
  EXPECT_FALSE(found("Z"));
  // The seek before the write failing too.
  ASSERT_EQ(DBASE_Le(db_, "B", record.data()), DB_OK);
  {
    FileFaults faults;
    faults.failSeeks(1);
    EXPECT_EQ(DBASE_Grava(db_, changed.data()), DB_ERRO_GRAVACAO);
  }
  EXPECT_TRUE(found("B"));
  EXPECT_FALSE(found("Z"));
  // A rewrite applies to the record last read, so B is read again after the lookups in between.
  ASSERT_EQ(DBASE_Le(db_, "B", record.data()), DB_OK);
  ASSERT_EQ(DBASE_Grava(db_, changed.data()), DB_OK);
  EXPECT_TRUE(found("Z"));
  EXPECT_FALSE(found("B"));
}

TEST_F(FaultTest, AFailedDeleteLeavesTheIndexAsItWas) {
  std::vector<std::uint8_t> record(25);
  ASSERT_EQ(DBASE_Le(db_, "C", record.data()), DB_OK);
  {
    FileFaults faults;
    faults.failWrites(1);
    EXPECT_EQ(DBASE_Exclui(db_), DB_ERRO);
  }
  EXPECT_TRUE(found("C"));
  // The lookup just above read C again, so this second delete still works on C.
  ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
  EXPECT_FALSE(found("C"));
}

TEST_F(FaultTest, ARecordReadThePlatformRefusesAnswersAFailure) {
  // With order -1, DBASE_Le takes a pointer to a record number instead of a key. Numbers start at
  // 0, so 1 is B.
  ASSERT_EQ(DBASE_IndiceAtualId(db_, -1), DB_OK);
  std::int32_t number = 1;
  std::vector<std::uint8_t> record(25);
  {
    FileFaults faults;
    faults.failReads(1);
    EXPECT_EQ(DBASE_Le(db_, &number, record.data()), DB_ERRO);
  }
  ASSERT_EQ(DBASE_Le(db_, &number, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "B");
}

TEST_F(FaultTest, AFailedInsertStoresNoKey) {
  {
    FileFaults faults;
    faults.failWrites(1, 10);
    EXPECT_EQ(insert({"N", 1, "1"}), DB_ERRO);
  }
  EXPECT_FALSE(found("N"));
  EXPECT_EQ(DBASE_NRegistros(db_), 3);
  // The index is unique: had the failed insert left its key behind, the same code would be refused
  // here.
  ASSERT_EQ(insert({"N", 1, "1"}), DB_OK);
  EXPECT_TRUE(found("N"));
  EXPECT_EQ(DBASE_NRegistros(db_), 4);
}

TEST_F(FaultTest, CopyToTheSameFolderSpeltAnotherWayCopiesNothing) {
  folder_.makeFolder("sub");
  const std::string before = folder_.read("produtos.dat");
  // The path leads through sub back to the table's own folder, so comparing the two spellings as
  // text would not show that source and target are the same files.
  std::string other = folder_.windows() + "sub\\..\\";
  EXPECT_EQ(DBASE_Copia(db_, other.c_str(), nullptr, nullptr), DB_OK);
  EXPECT_EQ(folder_.read("produtos.dat"), before);
  EXPECT_TRUE(found("A"));
}

TEST_F(FaultTest, CopyWritesTheWholeSetOrNothing) {
  folder_.makeFolder("copia");
  const std::string target = folder_.windows() + "copia\\";
  folder_.write("copia/produtos.dat", "old table");
  {
    FileFaults faults;
    faults.failReads(1);
    EXPECT_EQ(DBASE_Copia(db_, target.c_str(), nullptr, nullptr), DB_ERRO_LEITURA);
  }
  EXPECT_EQ(folder_.read("copia/produtos.dat"), "old table");
  // The failed copy leaves no work files beside the old table.
  EXPECT_EQ(folder_.names("copia"), std::vector<std::string>{"produtos.dat"});
  {
    FileFaults faults;
    faults.failWrites(1, 0, 1);
    EXPECT_EQ(DBASE_Copia(db_, target.c_str(), nullptr, nullptr), DB_ERRO_GRAVACAO);
  }
  EXPECT_EQ(folder_.read("copia/produtos.dat"), "old table");
  ASSERT_EQ(DBASE_Copia(db_, target.c_str(), nullptr, nullptr), DB_OK);
  EXPECT_EQ(folder_.read("copia/produtos.dat"), folder_.read("produtos.dat"));
  // The copied index equals the one on disk and holds three entries, so the keys still pending
  // from SetUp must have been written out before the copy.
  EXPECT_EQ(folder_.read("copia/prodcod.idx"), folder_.read("prodcod.idx"));
  auto check = kx::testing::checkIndexFile(
      folder_.read("copia/prodcod.idx"), 14,
      [](const std::string& a, const std::string& b) { return a.compare(b); }, true);
  EXPECT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.entries.size(), 3u);
}

TEST_F(FaultTest, ACopyCutBetweenReplacementsIsFinishedByTheNextOpen) {
  folder_.makeFolder("copia");
  const std::string target = folder_.windows() + "copia\\";
  ASSERT_EQ(DBASE_Copia(db_, target.c_str(), nullptr, nullptr), DB_OK);
  const std::string oldTable = folder_.read("copia/produtos.dat");
  ASSERT_EQ(insert({"D", 1, "1"}), DB_OK);
  {
    FileFaults faults;
    // Lets the first rename through and fails the second.
    faults.failRenames(1, 1);
    EXPECT_EQ(DBASE_Copia(db_, target.c_str(), nullptr, nullptr), DB_ERRO_GRAVACAO);
  }
  // The table was replaced, its index not yet: the list names what is left.
  EXPECT_NE(folder_.read("copia/produtos.dat"), oldTable);
  EXPECT_TRUE(folder_.exists("copia/produtos.cpl"));
  CONEXAO copy = 0;
  ASSERT_EQ(DBASE_Conecta(&copy, target.c_str()), DB_OK);
  ASSERT_EQ(DBASE_Abre(copy, "produtos", 0x02), DB_OK);
  // The exact list shows that the open put the waiting index in place and removed the list of what
  // was left.
  EXPECT_EQ(folder_.names("copia"), (std::vector<std::string>{"prodcod.idx", "produtos.dat"}));
  ASSERT_EQ(DBASE_AssociaIndiceId(copy, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(DBASE_IndiceAtualId(copy, 1), DB_OK);
  std::vector<std::uint8_t> record(25);
  // D was inserted after the first copy, so finding it through the index proves that the new
  // index, not the old one, is in place.
  EXPECT_EQ(DBASE_Le(copy, "D", record.data()), DB_OK);
  DBASE_Desconecta(copy);
}

TEST_F(FaultTest, NoIndexChangesBeforeTheMarkerIsOnDisk) {
  // Releases the marker, so that the inserts below have to write a new one before they may touch
  // the index.
  ASSERT_EQ(DBASE_Flush(db_), DB_OK);
  const std::string index = folder_.read("prodcod.idx");
  for (int skip : {0, 1}) {
    FileFaults faults;
    // The marker's own flush, then its folder's.
    faults.failFlushes(1, skip);
    EXPECT_EQ(insert({"N", 1, "1"}), DB_ERRO_GRAVACAO) << skip;
  }
  EXPECT_EQ(DBASE_NRegistros(db_), 3);
  EXPECT_FALSE(found("N"));
  ASSERT_EQ(DBASE_Flush(db_), DB_OK);
  EXPECT_EQ(folder_.read("prodcod.idx"), index);
}

}  // namespace
}  // namespace kx::kxdb::test
