// A writer killed at random points of a long run of inserts, rewrites,
// deletes and flushes: the reopened table and its index agree, the index
// passes the checker, and every record written before the last good flush
// and not changed since is still there.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "../table_fixture.h"
#include "kx/testing/child_process.h"
#include "kx/testing/index_checker.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::ChildProcess;

// Kills a writing process over and over on the same table and checks what is left each time. The
// parent notes the live records, forks off a writer with a known seed, and kills it once the table
// file has grown by a random amount. The writer logs each step before running it and each flush
// after it succeeds, so the parent can replay the same seed and work out which records must have
// survived. It then reopens the table, compares it with that replay, and compares the index file
// with the table. Each round starts from what the last one left.
constexpr int kKills = 30;
// Counts steps, including those that change nothing, so flushes come at steps 25, 50, 75 and so
// on.
constexpr int kFlushEvery = 25;

struct Op {
  int kind;  // 0 insert, 1 rewrite, 2 delete
  std::string code;
  std::int32_t price;
};

// Each call draws three numbers in a fixed order, so a generator with the same seed gives the same
// operations in writer and parent. Of ten remainders, 0 to 5 insert, 6 and 7 rewrite, 8 and 9
// delete: a draw of 17 is a rewrite. With just 400 codes, operations often meet a code already in
// use.
Op nextOp(std::mt19937& random) {
  Op op;
  std::uint32_t r = random();
  op.kind = r % 10 < 6 ? 0 : (r % 10 < 8 ? 1 : 2);
  op.code = "P" + std::to_string(random() % 400);
  op.price = static_cast<std::int32_t>(random() % 100000);
  return op;
}

// An insert of a code already there, or a rewrite or delete of a missing one, changes nothing. The
// writer skips the same cases, and the two must stay alike or the replay drifts from the table.
void applyOp(std::map<std::string, std::int32_t>* model, const Op& op) {
  auto it = model->find(op.code);
  if (op.kind == 0 && it == model->end()) (*model)[op.code] = op.price;
  if (op.kind == 1 && it != model->end()) it->second = op.price;
  if (op.kind == 2 && it != model->end()) model->erase(it);
}

class KillTest : public TableTest {
 protected:
  // Attaches the existing index without creating it and selects it. The first failing call's
  // answer is returned.
  int openProducts(CONEXAO c) {
    int r = DBASE_Abre(c, "produtos", 0x02 | DB_COMPARTILHADO);
    if (r != DB_OK) return r;
    r = DBASE_AssociaIndiceId(c, "prodcod", 1, 0);
    if (r != DB_OK) return r;
    return DBASE_IndiceAtualId(c, 1);
  }

  // The live records by record number: code and price.
  std::map<std::int32_t, std::pair<std::string, std::int32_t>> liveRecords(CONEXAO c) {
    std::map<std::int32_t, std::pair<std::string, std::int32_t>> live;
    // Without an index Le takes a record number, which the loop below needs.
    DBASE_IndiceAtualId(c, -1);
    std::vector<std::uint8_t> record(25);
    std::int32_t count = DBASE_NRegistros(c);
    for (std::int32_t n = 0; n < count; ++n) {
      // A number whose record is deleted fails to read and is passed over, leaving a gap in the
      // map.
      if (DBASE_Le(c, &n, record.data()) != DB_OK) continue;
      std::int32_t price;
      std::memcpy(&price, record.data() + 15, 4);
      live[n] = {codeOf(record), price};
    }
    // The writer looks records up by code afterwards, so the code index has to be current again.
    DBASE_IndiceAtualId(c, 1);
    return live;
  }

  // Runs the operations on the table forever, logging each step before it
  // runs and each good flush after it.
  int writer(std::uint32_t seed, const std::string& log) {
    CONEXAO c = 0;
    if (DBASE_Conecta(&c, folder_.windows().c_str()) != DB_OK) return 2;
    if (openProducts(c) != DB_OK) return 3;
    std::map<std::string, std::int32_t> model;
    // The table already holds what earlier rounds left, so the model cannot start empty.
    for (const auto& [n, value] : liveRecords(c)) model[value.first] = value.second;
    std::mt19937 random(seed);
    std::ofstream out(log, std::ios::app);
    std::vector<std::uint8_t> record(25);
    for (int step = 1;; ++step) {
      Op op = nextOp(random);
      // The endl pushes the line out of the process before the operation begins. A line still in
      // the stream's buffer would die with the writer, and the parent would miss a step that may
      // have reached the table.
      out << "s " << step << std::endl;
      const bool present = model.count(op.code) != 0;
      if (op.kind == 0 && !present) {
        record = productRecord({op.code, op.price, "1"});
        if (DBASE_Insere(c, record.data()) != DB_OK) return 4;
      } else if (op.kind != 0 && present) {
        // Reading by code makes the record current, and the rewrite or delete below acts on the
        // current record.
        if (DBASE_Le(c, op.code.c_str(), record.data()) != DB_OK) return 5;
        if (op.kind == 1) {
          record = productRecord({op.code, op.price, "1"});
          if (DBASE_Grava(c, record.data()) != DB_OK) return 6;
        } else if (DBASE_Exclui(c) != DB_OK) {
          return 7;
        }
      }
      applyOp(&model, op);
      if (step % kFlushEvery == 0) {
        if (DBASE_Flush(c) != DB_OK) return 8;
        // Written after the flush has succeeded. A kill between the two leaves the flush unlogged,
        // which makes the parent expect less, never too much.
        out << "f " << step << std::endl;
      }
    }
  }
};

TEST_F(KillTest, AKilledWriterLeavesTableAndIndexInStep) {
  if (!ChildProcess::supported()) GTEST_SKIP() << "no child process to kill on this platform";
  createProducts();
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  // A fixed seed repeats the writers' seeds and growth targets from run to run; the exact moment
  // of each kill still varies.
  std::mt19937 random(20261217);
  int rebuilt = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    ASSERT_EQ(openProducts(db_), DB_OK);
    std::map<std::string, std::int32_t> before;
    for (const auto& [n, value] : liveRecords(db_)) before[value.first] = value.second;
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);

    const std::uint32_t seed = random();
    const std::string log = folder_.nativePath("steps" + std::to_string(kill) + ".log");
    const std::string table = folder_.nativePath("produtos.dat");
    // The kill waits for growth worth 1 to 60 records: a draw of 9 means 10 records, 250 bytes.
    const std::uintmax_t stopAt = std::filesystem::file_size(table) + 25 * (1 + random() % 60);
    ChildProcess child([&] { return writer(seed, log); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls without sleeping, so the kill follows soon after the size is reached. After 20 seconds
    // the writer is killed wherever it is.
    while (std::filesystem::file_size(table) < stopAt && child.running() &&
           std::chrono::steady_clock::now() < giveUp) {
    }
    // The writer's loop ends just on a failed call, so a child that has stopped is an error, and
    // its exit code from 2 to 8 tells which call failed.
    ASSERT_TRUE(child.running()) << "the writer stopped on its own: " << child.wait();
    child.kill();
    EXPECT_EQ(child.wait(), -1);

    // What the writer started and what it flushed.
    int started = 0, flushed = 0;
    std::ifstream in(log);
    for (std::string kind; in >> kind;) {
      int step = 0;
      in >> step;
      (kind == "s" ? started : flushed) = step;
    }
    std::map<std::string, std::int32_t> model = before, atFlush = before;
    std::set<std::string> touched;
    // The same seed yields the writer's operations again, up to the last step it logged as
    // started.
    std::mt19937 replay(seed);
    for (int step = 1; step <= started; ++step) {
      Op op = nextOp(replay);
      applyOp(&model, op);
      if (step <= flushed) {
        applyOp(&atFlush, op);
      } else {
        // Steps after the last logged flush may or may not have reached the disk, so their codes
        // are left out of the check. With 57 started and 50 flushed, these are the codes of steps
        // 51 to 57.
        touched.insert(op.code);
      }
    }

    // Counts the rounds in which the kill left a marker behind; the open that follows must remove
    // it.
    if (folder_.exists("produtos.ixm")) ++rebuilt;
    ASSERT_EQ(openProducts(db_), DB_OK);
    EXPECT_FALSE(folder_.exists("produtos.ixm"));
    auto live = liveRecords(db_);
    std::map<std::string, std::int32_t> found;
    std::set<std::pair<std::uint32_t, std::string>> expectedEntries;
    for (const auto& [n, value] : live) {
      // The emplace fails when a second live record carries the same code.
      EXPECT_TRUE(found.emplace(value.first, value.second).second) << "two records " << value.first;
      std::string key = value.first;
      // Index keys have a fixed width of 14, so "P7" is filled up with twelve zero bytes before
      // the comparison.
      key.resize(14, '\0');
      expectedEntries.emplace(static_cast<std::uint32_t>(n), key);
    }
    for (const auto& [code, price] : atFlush) {
      if (touched.count(code) != 0) continue;
      auto it = found.find(code);
      ASSERT_NE(it, found.end()) << code << " flushed at step " << flushed << " is lost";
      EXPECT_EQ(it->second, price) << code;
    }
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
    auto check = kx::testing::checkIndexFile(
        folder_.read("prodcod.idx"), 14,
        [](const std::string& a, const std::string& b) { return a.compare(b); }, true);
    ASSERT_TRUE(check.ok) << check.problem;
    std::set<std::pair<std::uint32_t, std::string>> entries(check.entries.begin(),
                                                            check.entries.end());
    // Equal sets mean that no live record lacks its entry and no entry points to a deleted record
    // or carries another key.
    EXPECT_EQ(entries, expectedEntries);
  }
  // Reported with the test's results, not checked: how many kills leave a marker depends on
  // timing.
  RecordProperty("rebuilt", rebuilt);
}

}  // namespace
}  // namespace kx::kxdb::test
