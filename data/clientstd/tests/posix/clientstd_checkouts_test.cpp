// Two checkouts on one store folder, each a process of its own: postings to
// one customer's statement never lose an entry, never number two alike, and
// a checkout killed while posting leaves every answered entry whole.
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "../clientstd_fixture.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxdb.h"
#include "kx/testing/child_process.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/virtual_clock.h"

namespace kx::data {
namespace {

using kx::testing::ChildProcess;

// One stored entry, read straight from the statement file.
struct Stored {
  // The customer's code in eight digits followed by the zero-based entry number in five, so entry
  // 1 of customer 77 has the key 0000007700001.
  std::string key;
  double balance;
  double value;
};

// Reads the statement through the DBASE calls instead of the module under test, so an error in the
// module's own reading cannot hide one in what it stored.
class ClientStdCheckoutsTest : public ClientStdTest {
 protected:
  // Opens the table shared and gives its records in the order DBASE_Proximo delivers them. A table
  // that does not open gives an empty list and no failure, so callers must check the size where
  // entries are expected.
  std::vector<Stored> stored(const std::string& table) {
    std::vector<Stored> all;
    CONEXAO c = 0;
    EXPECT_EQ(DBASE_Conecta(&c, store.windowsPath("extrato\\").c_str()), DB_OK);
    if (DBASE_Abre(c, table.c_str(), DB_COMPARTILHADO) == DB_OK) {
      std::uint8_t record[65] = {};
      for (int r = DBASE_Primeiro(c, record); r == DB_OK; r = DBASE_Proximo(c, record)) {
        Stored s;
        // The key starts after the record's first byte. Its length is bounded by the 14-byte
        // field, so a key without a NUL does not run into the next field.
        s.key.assign(reinterpret_cast<const char*>(record + 1),
                     strnlen(reinterpret_cast<const char*>(record + 1), 14));
        // Copied byte by byte because offsets 21 and 29 are not aligned for a double.
        std::memcpy(&s.balance, record + 21, 8);
        std::memcpy(&s.value, record + 29, 8);
        all.push_back(s);
      }
      DBASE_Fecha(c);
    }
    DBASE_Desconecta(c);
    return all;
  }

  // Entry numbers a child wrote, one a line.
  std::vector<std::string> answered(const std::string& name) {
    std::vector<std::string> numbers;
    std::istringstream lines(work.read(name));
    for (std::string line; std::getline(lines, line);) numbers.push_back(line);
    return numbers;
  }

  // Every entry is keyed with its own number and its balance is the one
  // before it plus its value, rounded.
  static void expectChained(const std::vector<Stored>& all, const std::string& code) {
    // An ASSERT in here ends only this helper, not the test that called it; the failure is still
    // recorded.
    double balance = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "%08d%05zu", std::atoi(code.c_str()), i);
      ASSERT_EQ(all[i].key, key) << i;
      // Rounded at every step, as the postings are. Rounding only the final sum could differ from
      // the stored balance.
      balance = KXAUX_AjustaDecimais(balance + all[i].value);
      ASSERT_DOUBLE_EQ(all[i].balance, balance) << i;
    }
  }
};

TEST_F(ClientStdCheckoutsTest, TwoCheckoutsPostingAtOnceNeverLoseOrDoubleAnEntry) {
  if (!ChildProcess::supported()) GTEST_SKIP() << "no child processes here";
  constexpr int kEach = 1000;
  const auto checkout = [&](const char* out, double value) {
    // The inner function keeps copies of the file name and value, because the parameters of the
    // outer one are gone by the time the child runs it.
    return [this, out, value] {
      void* object = statementObject();
      std::ofstream numbers(work.nativePath(out));
      for (int i = 0; i < kEach; ++i) {
        std::string number;
        // A failed posting ends the child with 1, which the parent sees as the result of wait().
        if (post(object, "77", {.value = value, .dateTime = "20261217"}, &number) != 0) return 1;
        numbers << number << '\n';
      }
      return 0;
    };
  };
  ChildProcess first(checkout("first.txt", 1.25));
  // Both children are started before either is waited for; waiting in between would run them one
  // after the other and test nothing shared.
  ChildProcess second(checkout("second.txt", 0.1));
  ASSERT_EQ(first.wait(), 0);
  ASSERT_EQ(second.wait(), 0);

  std::set<std::string> numbers;
  for (const char* name : {"first.txt", "second.txt"}) {
    // The insertion fails when a number was already answered, to either checkout.
    for (const std::string& n : answered(name)) EXPECT_TRUE(numbers.insert(n).second) << n;
  }
  // 2000 distinct numbers running from 00000 to 01999 leave no room for a gap.
  ASSERT_EQ(numbers.size(), 2u * kEach);
  EXPECT_EQ(*numbers.begin(), "00000");
  EXPECT_EQ(*numbers.rbegin(), "01999");
  const std::vector<Stored> all = stored("00000077.ext");
  ASSERT_EQ(all.size(), 2u * kEach);
  expectChained(all, "77");
}

TEST_F(ClientStdCheckoutsTest, CheckoutKilledWhilePostingKeepsEveryAnsweredEntry) {
  if (!ChildProcess::supported()) GTEST_SKIP() << "no child processes here";
  // A fixed seed repeats the same kill points in each run, so a failing round can be reproduced.
  std::mt19937 random(22);
  // Grows over all rounds, because each one posts to the same statement: an entry answered in
  // round 0 must still be there after round 29.
  std::set<std::string> kept;
  for (int round = 0; round < 30; ++round) {
    const int killAt = std::uniform_int_distribution<int>(1, 40)(random);
    const bool torn = random() % 2 == 0;
    const std::string out = "round" + std::to_string(round) + ".txt";
    ChildProcess child([&] {
      kx::testing::FileFaults faults;
      int writes = 0;
      faults.watchWrites([&] {
        ++writes;
        // A torn write first, as a power cut in its middle would leave it.
        if (torn && writes == killAt) faults.failWrites(1, 7);
        // Without a torn write the child dies at write killAt. With one it dies a write later: for
        // killAt 10, write 10 is torn and write 11 kills.
        if (writes == killAt + (torn ? 1 : 0)) std::raise(SIGKILL);
      });
      void* object = statementObject();
      std::ofstream numbers(work.nativePath(out));
      for (int i = 0; i < 100; ++i) {
        std::string number;
        if (post(object, "88", {.value = 0.35, .dateTime = "20261217"}, &number) == 0) {
          // The flush matters: SIGKILL discards what is still buffered, and an answered number
          // would then be missing from the check.
          numbers << number << std::endl;
        }
      }
      return 0;
    });
    // The child must have died by the signal. A 0 would mean that all 100 postings ended before
    // the kill point.
    EXPECT_EQ(child.wait(), -1) << round;
    for (const std::string& n : answered(out)) kept.insert(n);
    const std::vector<Stored> all = stored("00000088.ext");
    // Numbers count from zero, so an answered number n needs more than n stored entries.
    for (const std::string& n : kept) ASSERT_LT(std::stoul(n), all.size()) << round;
    expectChained(all, "88");
  }
  // The statement still takes postings afterwards.
  void* object = statementObject();
  EXPECT_EQ(post(object, "88", {.value = 1, .dateTime = "20261217"}), 0);
  expectChained(stored("00000088.ext"), "88");
}

TEST_F(ClientStdCheckoutsTest, PostingWaitsForAnotherCheckoutAndCanBeCancelled) {
  void* object = statementObject();
  // Creates the statement first, so the other checkout has a file to hold open.
  ASSERT_EQ(post(object, "42", {.value = 1, .dateTime = "20261217"}), 0);
  kx::testing::VirtualClock clock;
  kx::testing::DialogScript script;
  // Presses button 2 of dialog 2, which cancels the wait.
  script.onModeless(2, [](kx::testing::ScriptedDialog& d, int) { d.click(2); });
  std::int32_t result = 0;
  Entry listed;
  std::int32_t listedResult = -1;
  ASSERT_TRUE(kx::testing::withChildHolding(
      [&] {
        // Another checkout reading the statement.
        CONEXAO c = 0;
        return DBASE_Conecta(&c, store.windowsPath("extrato\\").c_str()) == DB_OK &&
               DBASE_Abre(c, "00000042.ext", DB_COMPARTILHADO) == DB_OK;
      },
      [&] {
        // Both calls must run in here, while the child still holds the statement open.
        result = post(object, "42", {.value = 1, .dateTime = "20261217"});
        // Reading shares with readers.
        listedResult = list(object, "42", "00000000", &listed);
      }));
  EXPECT_EQ(result, -4);
  EXPECT_EQ(listedResult, 0);
  EXPECT_EQ(script.showings(2).size(), 1u);
  // The cancelled posting left nothing behind: only the first entry is stored.
  EXPECT_EQ(stored("00000042.ext").size(), 1u);
}

}  // namespace
}  // namespace kx::data
