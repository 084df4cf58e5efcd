// Postings and lookups when files fail: no entry lost, doubled or half
// written, and no table-library connection left taken.
#include <vector>

#include "clientstd_fixture.h"
#include "kx/kxaux/profile.h"
#include "kx/kxdb.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/log_reader.h"

namespace kx::data {
namespace {

using kx::testing::FileFaults;

// Adds to the common fixture an error log folder of its own, a full read of a statement and a
// count of the connections still free.
class ClientStdFaultTest : public ClientStdTest {
 protected:
  ClientStdFaultTest() { KXAUX_SetPath(PATH_STATE, logs.windows().c_str()); }

  // Every line of the error logs written so far.
  std::vector<std::string> errorLines() const {
    // A missing log folder gives an empty list, so a test may ask before anything has been logged.
    std::vector<std::string> lines;
    if (!logs.exists("logerros")) return lines;
    for (const std::string& name : logs.names("logerros")) {
      if (name.rfind("erro.", 0) != 0) continue;
      const auto log = kx::testing::readLog(logs.windowsPath("logerros\\" + name));
      EXPECT_TRUE(log.ok()) << log.error;
      lines.insert(lines.end(), log.lines.begin(), log.lines.end());
    }
    return lines;
  }

  // Every entry of `customer`, read through the module.
  std::vector<Entry> entries(void* object, const std::string& customer) {
    // The date opens the listing and a null date continues it. Any result other than 0 ends the
    // loop, so a read failure looks like the end of the statement; call this with no faults
    // active.
    std::vector<Entry> all;
    Entry e;
    for (std::int32_t result = list(object, customer, "00000000", &e); result == 0;
         result = list(object, customer, nullptr, &e)) {
      all.push_back(e);
    }
    return all;
  }

  // The object must not be used after this call. It holds a connection of its own, so tests
  // destroy it before they check that none is taken.
  void destroy(void* object) {
    Guarded request("REQDADOS", sizeof(REQDADOS), 0);
    static_cast<REQDADOS*>(request.data())->Objeto = object;
    EXPECT_EQ(host->send(0x103, reinterpret_cast<DRVPARAM>(request.data())), 0);
  }

  // True when every connection of the table library can still be taken.
  kx::testing::TempFolder logs;

  // Takes up to 40 connections and gives them all back before returning, so the check itself
  // leaves nothing taken. A single refusal makes the answer false.
  static bool noConnectionTaken() {
    std::vector<CONEXAO> taken;
    bool all = true;
    for (int i = 0; i < 40; ++i) {
      CONEXAO c = 0;
      if (DBASE_Conecta(&c, nullptr) != DB_OK) all = false;
      if (c != 0) taken.push_back(c);
    }
    for (CONEXAO c : taken) DBASE_Desconecta(c);
    return all;
  }
};

// The first posting takes number 0. The second fails on its write and must leave no trace in the
// statement, so the third gets number 1 and a balance of 10 + 2.5 = 12.5.
TEST_F(ClientStdFaultTest, FailedInsertAddsNothingAndTheNextPostingTakesItsNumber) {
  void* object = statementObject();
  ASSERT_EQ(post(object, "42", {.value = 10, .dateTime = "20261217"}), 0);
  {
    FileFaults faults;
    faults.failWrites(1);
    std::string number = "untouched";
    EXPECT_EQ(post(object, "42", {.value = 5, .dateTime = "20261217"}, &number), -4);
    // The text starts as "untouched" to show that post() did fill it: a refused posting hands back
    // an empty number.
    EXPECT_EQ(number, "");
  }
  // The failure names the entry number it tried, not the caller's text.
  bool traced = false;
  for (const std::string& line : errorLines()) {
    traced = traced ||
             (line.find("FazOper Passo 2, Cliente=42, NOper=00001, Oper=0") != std::string::npos);
  }
  EXPECT_TRUE(traced) << ::testing::PrintToString(errorLines());
  std::string number;
  ASSERT_EQ(post(object, "42", {.value = 2.5, .dateTime = "20261217"}, &number), 0);
  EXPECT_EQ(number, "00001");
  const std::vector<Entry> all = entries(object, "42");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_DOUBLE_EQ(all[1].balance, 12.5);
}

// Each round moves the start of the read failures one step further into the posting, so that every
// read it depends on gets its turn to fail.
TEST_F(ClientStdFaultTest, ReadsFailingAtAnyPointNeverPostAWrongBalance) {
  void* object = statementObject();
  ASSERT_EQ(post(object, "7", {.value = 1, .dateTime = "20261217"}), 0);
  double expected = 1;
  bool refusedSome = false;
  for (int skip = 0; skip < 12; ++skip) {
    std::int32_t result = 0;
    {
      FileFaults faults;
      faults.failReads(1000, skip);
      result = post(object, "7", {.value = 1, .dateTime = "20261217"});
    }
    // Only an accepted posting may raise the balance. Since each value is 1, entry i must show i +
    // 1; a balance started again from zero, or an entry written by a refused posting, breaks that
    // series.
    if (result == 0) expected += 1;
    refusedSome = refusedSome || result == -4;
    const std::vector<Entry> all = entries(object, "7");
    ASSERT_FALSE(all.empty());
    EXPECT_DOUBLE_EQ(all.back().balance, expected) << skip;
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_DOUBLE_EQ(all[i].balance, static_cast<double>(i + 1)) << skip;
    }
  }
  // Without at least one refusal the faults would have missed the postings and the loop would
  // prove nothing.
  EXPECT_TRUE(refusedSome);
  destroy(object);
  EXPECT_TRUE(noConnectionTaken());
}

TEST_F(ClientStdFaultTest, StatementMadeByAnotherCheckoutMeanwhileIsKept) {
  // The statement looks missing to the first open (another checkout creates
  // it at that moment): the module must not empty it.
  store.makeFolder("extrato");
  ASSERT_EQ(testing::writeStatement(store.windows(), "42",
                                    {{.balance = 3, .value = 3, .dateTime = "20260101"},
                                     {.balance = 5, .value = 2, .dateTime = "20260102"}}),
            0);
  void* object = statementObject();
  std::string number;
  {
    FileFaults faults;
    // Only one open fails, so the module takes its creation path, finds the name already in use
    // and succeeds when it opens the file again.
    faults.failOpens("00000042.ext", 1, kx::platform::kErrFileNotFound);
    ASSERT_EQ(post(object, "42", {.value = 1, .dateTime = "20260103"}, &number), 0);
  }
  // The two entries already there hold numbers 0 and 1, so the new one is number 2, and its
  // balance is 5 + 1 = 6.
  EXPECT_EQ(number, "00002");
  const std::vector<Entry> all = entries(object, "42");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_DOUBLE_EQ(all[2].balance, 6.0);
  // Only the statement is left in the folder: no temporary file.
  EXPECT_EQ(store.names("extrato"), std::vector<std::string>{"00000042.ext"});
}

TEST_F(ClientStdFaultTest, AllConnectionsTakenRefusesCreationAndLookup) {
  ASSERT_EQ(testing::writeCustomers(store.windows(), {{.code = "42", .name = "A"}}), 0);
  void* object = statementObject();
  std::vector<CONEXAO> taken;
  // Takes connections until the library refuses one. The statement object was created before this
  // and so already has its own.
  for (;;) {
    CONEXAO c = 0;
    if (DBASE_Conecta(&c, nullptr) != DB_OK) break;
    taken.push_back(c);
  }
  void* second = nullptr;
  EXPECT_EQ(host->create(0, &second), -4);
  Guarded record("REGCLIENTE", 328);
  EXPECT_EQ(lookUp(nullptr, 0, "42", &record), -4);
  for (CONEXAO c : taken) DBASE_Desconecta(c);
  // The statement object keeps its own connection and still posts.
  EXPECT_EQ(post(object, "42", {.value = 1, .dateTime = "20260101"}), 0);
  // With the connections given back, the same lookup works again and shows the balance of the
  // posting just made.
  EXPECT_EQ(lookUp(object, 0, "42", &record), 0);
  EXPECT_DOUBLE_EQ(valueAt<double>(record, 320), 1.0);
}

TEST_F(ClientStdFaultTest, ManyOperationsWithFaultsLeaveNoConnectionTaken) {
  ASSERT_EQ(testing::writeCustomers(store.windows(), {{.code = "42", .name = "A"}}), 0);
  void* object = statementObject();
  // The periods 3, 5 and 2 mix read faults, write faults and both together over postings and
  // lookups. Results are ignored on purpose, as only the connections left at the end count; over
  // 1000 rounds even a rare leak adds up.
  for (int i = 0; i < 1000; ++i) {
    FileFaults faults;
    if (i % 3 == 0) faults.failReads(1, i % 7);
    if (i % 5 == 0) faults.failWrites(1, 0, i % 4);
    if (i % 2 == 0) {
      post(object, "42", {.value = 1, .dateTime = "20260101"});
    } else {
      Guarded record("REGCLIENTE", 328);
      // Here i is odd, so the lookups alternate between the code index and the document index,
      // where "42" is searched as a document number.
      lookUp(object, i % 4 == 1 ? 0 : 2, "42", &record);
    }
  }
  destroy(object);
  EXPECT_TRUE(noConnectionTaken());
}

}  // namespace
}  // namespace kx::data
