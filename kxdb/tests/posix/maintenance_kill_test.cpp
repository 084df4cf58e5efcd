// Pack, restructure and copy (the data modules' refresh) killed at random
// points: the reopened table holds every live record exactly once, its
// index passes the checker, a .DAT is always there, and a copied set is
// all old or all new.
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "../table_fixture.h"
#include "kx/testing/child_process.h"
#include "kx/testing/index_checker.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::ChildProcess;
using kx::testing::TempFolder;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 1500;
constexpr int kKillsPerOperation = 10;

enum class Operation { kPack, kRestructure, kCopy };

std::string code(int n) { return "P" + std::to_string(n); }

// The table of kRecords products priced `price`, every seventh deleted,
// with its code index.
void buildTable(const TempFolder& folder, std::int32_t price) {
  CONEXAO c = 0;
  ASSERT_EQ(DBASE_Conecta(&c, folder.windows().c_str()), DB_OK);
  std::vector<CAMPO> fields = productFields();
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  ASSERT_EQ(DBASE_Cria(c, "produtos", &s, 0x02 | DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(c, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
  for (int n = 0; n < kRecords; ++n) {
    std::vector<std::uint8_t> record = productRecord({code(n), price, "1"});
    ASSERT_EQ(DBASE_Insere(c, record.data()), DB_OK);
    if (n % 7 == 3) {
      ASSERT_EQ(DBASE_Exclui(c), DB_OK);
    }
  }
  ASSERT_EQ(DBASE_Fecha(c), DB_OK);
  DBASE_Desconecta(c);
}

std::set<std::string> expectedCodes() {
  std::set<std::string> codes;
  for (int n = 0; n < kRecords; ++n) {
    if (n % 7 != 3) codes.insert(code(n));
  }
  return codes;
}

// What the child runs until it ends or is killed.
int runOperation(const TempFolder& folder, const TempFolder& target, Operation op) {
  CONEXAO c = 0;
  if (DBASE_Conecta(&c, folder.windows().c_str()) != DB_OK) return 2;
  if (DBASE_Abre(c, "produtos", 0x02 | DB_COMPARTILHADO) != DB_OK) return 3;
  switch (op) {
    case Operation::kPack:
      // Packing refills freshly created indexes.
      if (DBASE_AssociaIndiceId(c, "prodcod", 1, DB_CRIA_INDICE) != DB_OK) return 4;
      return DBASE_Compacta(c, nullptr, nullptr) == DB_OK ? 0 : 5;
    case Operation::kRestructure: {
      std::vector<CAMPO> fields = productFields();
      fields.push_back(field("NOVO", TC_INT32, 4));
      ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
      return DBASE_AtualizaEstrutura(c, &s, nullptr, nullptr) == DB_OK ? 0 : 6;
    }
    case Operation::kCopy:
      if (DBASE_AssociaIndiceId(c, "prodcod", 1, 0) != DB_OK) return 7;
      return DBASE_Copia(c, target.windows().c_str(), nullptr, nullptr) == DB_OK ? 0 : 8;
  }
  return 9;
}

struct Found {
  std::map<std::string, int> codes;  // how many live records carry each code
  std::set<std::int32_t> prices;
  std::set<std::pair<std::uint32_t, std::string>> entries;
};

// Reopens the table as a writer would (finishing what a killed operation
// left) and reads every live record by number.
Found reopen(const TempFolder& folder, bool withIndex) {
  Found found;
  CONEXAO c = 0;
  EXPECT_EQ(DBASE_Conecta(&c, folder.windows().c_str()), DB_OK);
  EXPECT_EQ(DBASE_Abre(c, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  if (withIndex) {
    EXPECT_EQ(DBASE_AssociaIndiceId(c, "prodcod", 1, 0), DB_OK);
  }
  EXPECT_EQ(DBASE_IndiceAtualId(c, -1), DB_OK);
  std::vector<std::uint8_t> record(64);
  const std::int32_t count = DBASE_NRegistros(c);
  for (std::int32_t n = 0; n < count; ++n) {
    if (DBASE_Le(c, &n, record.data()) != DB_OK) continue;
    const std::string key = codeOf(record);
    ++found.codes[key];
    std::int32_t price;
    std::memcpy(&price, record.data() + 15, 4);
    found.prices.insert(price);
    std::string padded = key;
    padded.resize(14, '\0');
    found.entries.emplace(static_cast<std::uint32_t>(n), padded);
  }
  EXPECT_EQ(DBASE_Fecha(c), DB_OK);
  DBASE_Desconecta(c);
  return found;
}

void expectIndexMatches(const TempFolder& folder, const Found& found) {
  auto check = kx::testing::checkIndexFile(
      folder.read("prodcod.idx"), 14,
      [](const std::string& a, const std::string& b) { return a.compare(b); }, true);
  ASSERT_TRUE(check.ok) << check.problem;
  std::set<std::pair<std::uint32_t, std::string>> entries(check.entries.begin(),
                                                          check.entries.end());
  EXPECT_EQ(entries, found.entries);
}

void expectEachOnce(const Found& found) {
  std::set<std::string> codes;
  for (const auto& [key, times] : found.codes) {
    EXPECT_EQ(times, 1) << key << " is there " << times << " times";
    codes.insert(key);
  }
  EXPECT_EQ(codes, expectedCodes());
}

// How long the operation runs when nobody stops it.
Clock::duration timeOf(Operation op) {
  TempFolder folder, target;
  buildTable(folder, 100);
  buildTable(target, 200);
  const auto start = Clock::now();
  ChildProcess child([&] { return runOperation(folder, target, op); });
  EXPECT_EQ(child.wait(), 0);
  return Clock::now() - start;
}

TEST(MaintenanceKill, AKilledOperationLeavesEveryRecordOnce) {
  if (!ChildProcess::supported()) GTEST_SKIP() << "no child process to kill on this platform";
  std::mt19937 random(20261217);
  int completed = 0;
  for (Operation op : {Operation::kPack, Operation::kRestructure, Operation::kCopy}) {
    const auto duration = timeOf(op);
    for (int kill = 0; kill < kKillsPerOperation; ++kill) {
      SCOPED_TRACE("operation " + std::to_string(static_cast<int>(op)) + ", kill " +
                   std::to_string(kill));
      TempFolder folder, target;
      buildTable(folder, 100);
      buildTable(target, 200);
      const auto at = Clock::now() + duration * static_cast<int>(random() % 1000) / 1000;
      ChildProcess child([&] { return runOperation(folder, target, op); });
      while (Clock::now() < at && child.running()) {
      }
      child.kill();
      if (child.wait() == 0) ++completed;

      const TempFolder& checked = op == Operation::kCopy ? target : folder;
      ASSERT_TRUE(checked.exists("produtos.dat") || checked.exists("PRODUTOS.DAT"));
      const Found found = reopen(checked, op != Operation::kRestructure);
      expectEachOnce(found);
      if (op == Operation::kCopy) {
        // All old (200) or all new (100), index included.
        EXPECT_EQ(found.prices.size(), 1u);
      }
      if (op != Operation::kRestructure) expectIndexMatches(checked, found);
    }
  }
  RecordProperty("completed", completed);
}

// A maintenance program that recreates an index and dies before refilling
// it: the next open finds the index full again, not empty.
TEST(MaintenanceKill, AnIndexRecreatedByAProgramThatDiedIsRebuilt) {
  if (!ChildProcess::supported()) GTEST_SKIP() << "no child process on this platform";
  TempFolder folder;
  buildTable(folder, 100);
  const int died = kx::testing::runInChildProcess([&] {
    CONEXAO c = 0;
    if (DBASE_Conecta(&c, folder.windows().c_str()) != DB_OK) return 2;
    if (DBASE_Abre(c, "produtos", 0x02 | DB_COMPARTILHADO) != DB_OK) return 3;
    if (DBASE_AssociaIndiceId(c, "prodcod", 1, DB_CRIA_INDICE) != DB_OK) return 4;
    std::_Exit(0);
  });
  ASSERT_EQ(died, 0);
  EXPECT_TRUE(folder.exists("produtos.ixm"));
  const Found found = reopen(folder, true);
  expectEachOnce(found);
  expectIndexMatches(folder, found);
  EXPECT_FALSE(folder.exists("produtos.ixm"));
}

}  // namespace
}  // namespace kx::kxdb::test
