// Reindex, pack and restructure under a failing disk: a fault at each step
// in turn. An operation that answers a failure leaves the table reading as
// it did (every live record once, in the same order, no deleted one back);
// one that answers 0 did all its work. A size the platform will not tell is
// a failure, never an empty table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kx/testing/file_faults.h"
#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::FileFaults;

// Twelve products, three of them deleted (records 0, 4 and 7), closed.
class MaintenanceFaultTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
    for (int i = 0; i < 12; ++i) {
      ASSERT_EQ(insert({"P" + std::to_string(i), i, std::to_string(i + 1)}), DB_OK);
    }
    for (std::int32_t n : {0, 4, 7}) {
      std::vector<std::uint8_t> record(25);
      ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
      ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
    }
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
    for (int i = 0; i < 12; ++i) {
      if (i != 0 && i != 4 && i != 7) live_.push_back("P" + std::to_string(i));
    }
  }
  // Opens the table, with a fresh index on CODIGO when asked.
  void open(bool freshIndex) {
    ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
    if (freshIndex) {
      ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
    }
  }
  // The live records' codes in record-number order, read on a connection of
  // its own (which finishes what a failed operation left for the next open).
  std::vector<std::string> liveRecords() {
    CONEXAO other = 0;
    EXPECT_EQ(DBASE_Conecta(&other, folder_.windows().c_str()), DB_OK);
    EXPECT_EQ(DBASE_Abre(other, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
    std::vector<std::string> codes;
    std::vector<std::uint8_t> record(64);
    const std::int32_t count = DBASE_NRegistros(other);
    for (std::int32_t n = 0; n < count; ++n) {
      const int r = DBASE_Le(other, &n, record.data());
      if (r == DB_OK) codes.push_back(codeOf(record));
      EXPECT_TRUE(r == DB_OK || r == DB_REGISTRO_EXCLUIDO) << n << ": " << r;
    }
    DBASE_Desconecta(other);
    return codes;
  }
  // Every live code is found through the index on CODIGO.
  void expectIndexed() {
    ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
    std::vector<std::uint8_t> record(25);
    for (const std::string& code : live_) {
      EXPECT_EQ(DBASE_Le(db_, code.c_str(), record.data()), DB_OK) << code;
      EXPECT_EQ(codeOf(record), code);
    }
  }

  std::vector<std::string> live_;
};

struct Fault {
  const char* name;
  std::function<void(FileFaults&, int skip)> arm;
};

const std::vector<Fault>& faults() {
  static const std::vector<Fault> all = {
      {"write", [](FileFaults& f, int skip) { f.failWrites(1, 0, skip); }},
      {"write cut short", [](FileFaults& f, int skip) { f.failWrites(1, 3, skip); }},
      {"writes from then on", [](FileFaults& f, int skip) { f.failWrites(1000, 2, skip); }},
      {"seek", [](FileFaults& f, int skip) { f.failSeeks(1, skip); }},
      {"flush", [](FileFaults& f, int skip) { f.failFlushes(1, skip); }},
      {"read", [](FileFaults& f, int skip) { f.failReads(1, skip); }},
  };
  return all;
}

// Calls `run` with each fault at each step in turn until a run meets no
// fault (`run` answers whether its fault was met); every run starts from
// the same files.
void atEveryStep(const kx::testing::TempFolder& folder,
                 const std::function<bool(const Fault&, int skip)>& run) {
  const std::vector<std::string> names = folder.names();
  std::vector<std::string> files;
  for (const std::string& name : names) files.push_back(folder.read(name));
  for (const Fault& fault : faults()) {
    for (int skip = 0; skip < 200; ++skip) {
      SCOPED_TRACE(std::string(fault.name) + " after " + std::to_string(skip));
      for (const std::string& name : folder.names()) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
          std::filesystem::remove(folder.nativePath(name));
        }
      }
      for (std::size_t i = 0; i < names.size(); ++i) folder.write(names[i], files[i]);
      const bool met = run(fault, skip);
      if (::testing::Test::HasFatalFailure() || !met) break;
    }
  }
}

// The faults a FileFaults met.
int failures(const FileFaults& faults) {
  return faults.failedWrites() + faults.failedReads() + faults.failedSeeks() +
         faults.failedFlushes();
}

TEST_F(MaintenanceFaultTest, APackThatFailsLeavesTheTableReadingAsBefore) {
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "with an index" : "without an index");
    atEveryStep(folder_, [&](const Fault& fault, int skip) -> bool {
      open(indexed);
      int result = 0;
      int failed = 0;
      {
        FileFaults faults;
        fault.arm(faults, skip);
        result = DBASE_Compacta(db_, nullptr, nullptr);
        failed = failures(faults);
      }
      DBASE_Fecha(db_);
      if (result != DB_OK) {
        EXPECT_NE(failed, 0) << result;
        EXPECT_EQ(liveRecords(), live_) << result;
      } else {
        EXPECT_EQ(liveRecords(), live_);
        EXPECT_EQ(DBASE_Abre(db_, "produtos", 0x02), DB_OK);
        EXPECT_EQ(DBASE_NRegistros(db_), 9);
        DBASE_Fecha(db_);
      }
      // A later pack without faults finishes the work.
      open(indexed);
      EXPECT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_OK);
      EXPECT_EQ(DBASE_NRegistros(db_), 9);
      if (indexed) expectIndexed();
      DBASE_Fecha(db_);
      EXPECT_EQ(liveRecords(), live_);
      EXPECT_FALSE(folder_.exists("produtos.pkj"));
      return failed > 0;
    });
  }
}

TEST_F(MaintenanceFaultTest, AReindexThatAnswersZeroIndexedEveryRecord) {
  atEveryStep(folder_, [&](const Fault& fault, int skip) -> bool {
    open(true);
    int result = 0;
    int failed = 0;
    {
      FileFaults faults;
      fault.arm(faults, skip);
      result = DBASE_Indexa(db_, nullptr, nullptr);
      failed = failures(faults);
    }
    if (result == DB_OK) {
      expectIndexed();
      EXPECT_EQ(DBASE_Fecha(db_), DB_OK);
    } else {
      DBASE_Fecha(db_);
    }
    EXPECT_EQ(liveRecords(), live_);
    return failed > 0;
  });
}

TEST_F(MaintenanceFaultTest, ARestructureThatFailsLeavesTheTableAsItWas) {
  std::vector<CAMPO> fields = productFields();
  fields.push_back(field("NOVO", TC_INT32, 4));
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  const std::string table = folder_.read("produtos.dat");
  atEveryStep(folder_, [&](const Fault& fault, int skip) -> bool {
    open(false);
    int result = 0;
    int failed = 0;
    {
      FileFaults faults;
      fault.arm(faults, skip);
      result = DBASE_AtualizaEstrutura(db_, &s, nullptr, nullptr);
      failed = failures(faults);
    }
    DBASE_Fecha(db_);
    if (result != DB_OK) {
      EXPECT_EQ(folder_.read("produtos.dat"), table) << result;
    } else {
      EXPECT_EQ(folder_.read("produtos.BAK"), table);
      EXPECT_EQ(liveRecords(), live_);
    }
    return failed > 0;
  });
}

// A record the restructure cannot read used to be left out of the new
// table, and the call answered 0.
TEST_F(MaintenanceFaultTest, ARestructureThatCannotReadARecordAnswersTheFailure) {
  std::vector<CAMPO> fields = productFields();
  fields.push_back(field("NOVO", TC_INT32, 4));
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  const std::string table = folder_.read("produtos.dat");
  open(false);
  {
    FileFaults faults;
    faults.failReads(1, 5);
    EXPECT_EQ(DBASE_AtualizaEstrutura(db_, &s, nullptr, nullptr), DB_ERRO);
    EXPECT_EQ(faults.failedReads(), 1);
  }
  // Still open, as it was.
  EXPECT_EQ(DBASE_NRegistros(db_), 12);
  DBASE_Fecha(db_);
  EXPECT_EQ(folder_.read("produtos.dat"), table);
  EXPECT_FALSE(folder_.exists("produtos.BAK"));
}

// A table opened for reading: its fresh indexes are filled (reindexing
// writes no record), and a pack is refused as its file refuses writes.
TEST_F(MaintenanceFaultTest, AReadOnlyTableIsReindexedButNotPacked) {
  const std::string table = folder_.read("produtos.dat");
  ASSERT_EQ(DBASE_Abre(db_, "produtos", DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(DBASE_Indexa(db_, nullptr, nullptr), DB_OK);
  expectIndexed();
  EXPECT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_ERRO);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  EXPECT_EQ(folder_.read("produtos.dat"), table);
  EXPECT_FALSE(folder_.exists("produtos.pkj"));
}

// One size query that fails: the operations answer it, and nothing changes.
TEST_F(MaintenanceFaultTest, AFailedSizeQueryIsAFailureNeverAnEmptyTable) {
  const std::string table = folder_.read("produtos.dat");
  std::vector<CAMPO> fields = productFields();
  fields.push_back(field("NOVO", TC_INT32, 4));
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  open(true);
  const std::string index = folder_.read("prodcod.idx");
  {
    FileFaults faults;
    faults.failFileSizes(1);
    EXPECT_EQ(DBASE_Indexa(db_, nullptr, nullptr), DB_ERRO_LEITURA);
  }
  {
    FileFaults faults;
    faults.failFileSizes(1);
    EXPECT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_ERRO_LEITURA);
  }
  {
    FileFaults faults;
    faults.failFileSizes(1);
    EXPECT_EQ(DBASE_AtualizaEstrutura(db_, &s, nullptr, nullptr), DB_ERRO_LEITURA);
  }
  {
    FileFaults faults;
    faults.failFileSizes(1);
    EXPECT_EQ(DBASE_NRegistros(db_), DB_ERRO_LEITURA);
  }
  {
    // An insert does not know where the record goes.
    FileFaults faults;
    faults.failFileSizes(1);
    EXPECT_EQ(insert({"NOVO", 1, "99"}), DB_ERRO_LEITURA);
  }
  EXPECT_EQ(DBASE_NRegistros(db_), 12);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  EXPECT_EQ(folder_.read("produtos.dat"), table);
  EXPECT_EQ(folder_.read("prodcod.idx"), index);
  EXPECT_EQ(liveRecords(), live_);
  // Without the fault the same calls do their work.
  open(true);
  ASSERT_EQ(DBASE_Indexa(db_, nullptr, nullptr), DB_OK);
  expectIndexed();
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
}

}  // namespace
}  // namespace kx::kxdb::test
