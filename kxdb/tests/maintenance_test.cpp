// Reindex, pack and restructure: what each leaves in the table's files, how
// they show progress and how a cancel or a failure leaves the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kx/testing/dialog_script.h"
#include "kx/testing/file_faults.h"
#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::DialogScript;
using kx::testing::FileFaults;
using kx::testing::ScriptedDialog;

// Any window will do as the owner: the script serves the dialogs.
int ownerWindow = 0;

class MaintenanceTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
  }
  void fill(const std::vector<Product>& products) {
    for (const Product& p : products) ASSERT_EQ(insert(p), DB_OK);
  }
  void deleteRecord(std::int32_t n) {
    std::vector<std::uint8_t> record(25);
    ASSERT_EQ(DBASE_IndiceAtualId(db_, -1), DB_OK);
    ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
    ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
  }
  // Every record by number: its code, with "-" before a deleted one.
  std::vector<std::string> records(CONEXAO c, std::size_t length = 25) {
    std::vector<std::string> out;
    DBASE_IndiceAtualId(c, -1);
    std::vector<std::uint8_t> record(length);
    const std::int32_t count = DBASE_NRegistros(c);
    for (std::int32_t n = 0; n < count; ++n) {
      const int r = DBASE_Le(c, &n, record.data());
      out.push_back((r == DB_REGISTRO_EXCLUIDO ? "-" : r == DB_OK ? "" : "?") + codeOf(record));
    }
    return out;
  }
  std::vector<std::string> liveCodes() {
    std::vector<std::string> live;
    for (const std::string& code : records(db_)) {
      if (code.empty() || code[0] != '-') live.push_back(code);
    }
    std::sort(live.begin(), live.end());
    return live;
  }
};

TEST_F(MaintenanceTest, PackKeepsARecordWhoseKeysAnIndexRefuses) {
  // The fresh unique index on NUMERO takes number 1 once; X and F keep
  // their places in the table, unindexed there.
  fill({{"M", 1, "1"}, {"C", 1, "1"}, {"X", 1, "1"}, {"F", 1, "2"}});
  deleteRecord(0);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_OK);
  EXPECT_EQ(records(db_), (std::vector<std::string>{"C", "X", "F"}));
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 3), DB_OK);
  std::vector<std::uint8_t> record(25);
  ASSERT_EQ(DBASE_Le(db_, "1", record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "C");
  ASSERT_EQ(DBASE_Le(db_, "2", record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "F");
}

TEST_F(MaintenanceTest, PackWithoutDeletedRecordsLeavesTheFileAsItWas) {
  fill({{"A", 1, "1"}, {"B", 2, "2"}});
  const std::string before = folder_.read("produtos.dat");
  ASSERT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_OK);
  EXPECT_EQ(folder_.read("produtos.dat"), before);
}

// A pack cut short, by the operator or by a failure, leaves every live
// record exactly once and the deleted ones out of the count of live ones.
TEST_F(MaintenanceTest, ACancelledPackLeavesEveryRecordOnce) {
  fill({{"A", 1, "1"}, {"B", 1, "2"}, {"C", 1, "3"}, {"D", 1, "4"}, {"E", 1, "5"}, {"F", 1, "6"}});
  deleteRecord(0);
  deleteRecord(2);
  DialogScript script;
  script.onModeless(1, [](ScriptedDialog& d, int pump) {
    if (pump == 4) d.click(2);
  });
  EXPECT_EQ(DBASE_Compacta(db_, &ownerWindow, "Compactando"), DB_CANCELADO);
  EXPECT_EQ(liveCodes(), (std::vector<std::string>{"B", "D", "E", "F"}));
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  EXPECT_EQ(liveCodes(), (std::vector<std::string>{"B", "D", "E", "F"}));
  // A later pack finishes the work.
  ASSERT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_OK);
  EXPECT_EQ(records(db_), (std::vector<std::string>{"B", "D", "E", "F"}));
}

TEST_F(MaintenanceTest, APackThatFailsHalfWayLeavesEveryRecordOnce) {
  fill({{"A", 1, "1"}, {"B", 1, "2"}, {"C", 1, "3"}, {"D", 1, "4"}, {"E", 1, "5"}});
  deleteRecord(0);
  {
    FileFaults faults;
    faults.failReads(1, 2);
    EXPECT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_ERRO);
  }
  EXPECT_EQ(liveCodes(), (std::vector<std::string>{"B", "C", "D", "E"}));
}

// The old copy of a record moved by a pack could not be marked: the move is
// taken back at once. When that fails too, the pack's journal stays and
// the next open takes it back.
TEST_F(MaintenanceTest, AMoveThatFailsIsTakenBack) {
  fill({{"A", 1, "1"}, {"B", 1, "2"}, {"C", 1, "3"}});
  deleteRecord(0);
  const std::string before = folder_.read("produtos.dat");
  {
    FileFaults faults;
    // The journal note and the record at its new place go through.
    faults.failWrites(1, 0, 2);
    EXPECT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_ERRO_GRAVACAO);
  }
  EXPECT_FALSE(folder_.exists("produtos.pkj"));
  EXPECT_EQ(folder_.read("produtos.dat"), before);
  {
    FileFaults faults;
    // The mark fails, and so do the writes that would take the move back.
    faults.failWrites(3, 0, 2);
    EXPECT_EQ(DBASE_Compacta(db_, nullptr, nullptr), DB_ERRO_GRAVACAO);
  }
  EXPECT_TRUE(folder_.exists("produtos.pkj"));
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  EXPECT_FALSE(folder_.exists("produtos.pkj"));
  EXPECT_EQ(folder_.read("produtos.dat"), before);
  EXPECT_EQ(records(db_), (std::vector<std::string>{"-A", "B", "C"}));
}

TEST_F(MaintenanceTest, ReindexShowsTheProgressInStepsOfTen) {
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(insert({"P" + std::to_string(i), i, std::to_string(i)}), DB_OK);
  }
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
  std::vector<std::string> shown;
  DialogScript script;
  script.onModeless(1, [&](ScriptedDialog& d, int) {
    if (shown.empty() || shown.back() != d.text(102)) shown.push_back(d.text(102));
  });
  ASSERT_EQ(DBASE_Indexa(db_, &ownerWindow, "Indexando produtos"), DB_OK);
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "10", "20", "30", "40", "50", "60", "70", "80",
                                             "90", "100"}));
  ASSERT_EQ(script.showings(1).size(), 1u);
  EXPECT_EQ(script.showings(1)[0]->initial(101)->text, "Indexando produtos");
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  std::vector<std::uint8_t> record(25);
  EXPECT_EQ(DBASE_Le(db_, "P999", record.data()), DB_OK);
}

// Reindexing passes over an equal key in a unique index only: a record whose
// numeric-text key is not all digits ends it with -11, the records before it
// indexed.
TEST_F(MaintenanceTest, ReindexEndsAtANumericKeyThatIsNotAllDigits) {
  fill({{"A", 1, "1"}, {"B", 1, "2"}, {"C", 1, "3"}});
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  // Record 1's NUMERO (offset 19) made "2x" on disk, as no insert would.
  std::string file = folder_.read("produtos.dat");
  file[54 + 4 * 21 + 25 + 20] = 'x';
  folder_.write("produtos.dat", file);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_CRIA_INDICE), DB_OK);
  EXPECT_EQ(DBASE_Indexa(db_, nullptr, nullptr), DB_CAMPO_INVALIDO);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 3), DB_OK);
  std::vector<std::uint8_t> record(25);
  EXPECT_EQ(DBASE_Le(db_, "1", record.data()), DB_OK);
  EXPECT_EQ(DBASE_Le(db_, "3", record.data()), DB_NAO_ENCONTRADO);
}

TEST_F(MaintenanceTest, ACancelledReindexAnswersCancelled) {
  fill({{"A", 1, "1"}, {"B", 1, "2"}, {"C", 1, "3"}});
  DialogScript script;
  script.onModeless(1, [](ScriptedDialog& d, int pump) {
    if (pump == 1) d.click(2);
  });
  EXPECT_EQ(DBASE_Indexa(db_, &ownerWindow, nullptr), DB_CANCELADO);
}

TEST_F(MaintenanceTest, ACopyShowsItsTextWithoutAPercentage) {
  fill({{"A", 1, "1"}});
  folder_.makeFolder("copia");
  DialogScript script;
  script.onModeless(1, [](ScriptedDialog&, int) {});
  ASSERT_EQ(DBASE_Copia(db_, (folder_.windows() + "copia").c_str(), &ownerWindow, "Copiando"),
            DB_OK);
  ASSERT_EQ(script.showings(1).size(), 1u);
  const auto* shown = script.showings(1)[0];
  EXPECT_EQ(shown->initial(101)->text, "Copiando");
  EXPECT_FALSE(shown->initial(102)->visible);
  EXPECT_FALSE(shown->initial(201)->visible);
  // Without a text, no window.
  ASSERT_EQ(DBASE_Copia(db_, (folder_.windows() + "copia").c_str(), &ownerWindow, nullptr), DB_OK);
  EXPECT_EQ(script.showings(1).size(), 1u);
}

TEST_F(MaintenanceTest, RestructureKeepsDeletionMarks) {
  fill({{"A", 1, "1"}, {"B", 2, "2"}, {"C", 3, "3"}});
  deleteRecord(1);
  std::vector<CAMPO> fields = productFields();
  fields.push_back(field("NOVO", TC_INT32, 4));
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  ASSERT_EQ(DBASE_AtualizaEstrutura(db_, &s, nullptr, nullptr), DB_OK);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  EXPECT_EQ(records(db_, 29), (std::vector<std::string>{"A", "-B", "C"}));
}

TEST_F(MaintenanceTest, RestructureCopiesRecordsLongerThanTwoKilobytes) {
  std::vector<CAMPO> fields = {field("X", TC_INT8, 1), field("CODIGO", TC_TEXTO, 14),
                               field("TEXTO", TC_TEXTO, 3000)};
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  ASSERT_EQ(DBASE_Cria(db_, "longos", &s, 0x02 | DB_COMPARTILHADO), DB_OK);
  std::vector<std::uint8_t> record(3015, 'z');
  record[0] = 0;
  std::memcpy(record.data() + 1, "L1\0", 3);
  ASSERT_EQ(DBASE_Insere(db_, record.data()), DB_OK);
  fields.push_back(field("NOVO", TC_INT32, 4));
  s = {static_cast<std::uint16_t>(fields.size()), fields.data()};
  ASSERT_EQ(DBASE_AtualizaEstrutura(db_, &s, nullptr, nullptr), DB_OK);
  ASSERT_EQ(DBASE_Abre(db_, "longos", 2), DB_OK);
  std::vector<std::uint8_t> read(3019, 0xEE);
  std::int32_t n = 0;
  ASSERT_EQ(DBASE_Le(db_, &n, read.data()), DB_OK);
  EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.begin() + 3015), record);
  EXPECT_EQ(read[3015] | read[3016] | read[3017] | read[3018], 0);
}

// The old file stays as the .BAK and the .DAT is replaced in one step: when
// the replacement fails the table is still there, old, and the call says so.
TEST_F(MaintenanceTest, AFailedSwapKeepsTheTableAndAnswersAFailure) {
  fill({{"A", 1, "1"}});
  const std::string old = folder_.read("produtos.dat");
  std::vector<CAMPO> fields = productFields();
  fields.push_back(field("NOVO", TC_INT32, 4));
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  {
    FileFaults faults;
    faults.failRenames(1);
    EXPECT_EQ(DBASE_AtualizaEstrutura(db_, &s, nullptr, nullptr), DB_ERRO);
  }
  EXPECT_EQ(folder_.read("produtos.dat"), old);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  ASSERT_EQ(DBASE_AtualizaEstrutura(db_, &s, nullptr, nullptr), DB_OK);
  EXPECT_NE(folder_.read("produtos.dat"), old);
  EXPECT_EQ(folder_.read("produtos.BAK"), old);
}

}  // namespace
}  // namespace kx::kxdb::test
