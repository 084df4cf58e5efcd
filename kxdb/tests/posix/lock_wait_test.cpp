// A table held by another program: refused at once when the caller will not
// wait, else after the wait's bound; a crash marker the reader cannot act on
// is refused.
#include <gtest/gtest.h>

#include <optional>

#include "../table_fixture.h"
#include "kx/platform/messages.h"
#include "kx/testing/child_process.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/virtual_clock.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::VirtualClock;
using kx::testing::withChildHolding;

class LockWaitTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  }
  bool holdExclusive() {
    CONEXAO c = 0;
    return DBASE_Conecta(&c, folder_.windows().c_str()) == DB_OK &&
           DBASE_Abre(c, "produtos", 0x02 | DB_EXCLUSIVO) == DB_OK;
  }
};

TEST_F(LockWaitTest, NoWaitGivesUpAtOnce) {
  VirtualClock clock;
  const std::uint32_t start = clock.now();
  int result = 0;
  ASSERT_TRUE(withChildHolding(
      [&] { return holdExclusive(); },
      [&] { result = DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO | DB_NAO_ESPERA); }));
  EXPECT_EQ(result, DB_ARQUIVO_BLOQUEADO);
  EXPECT_EQ(clock.now(), start);
}

TEST_F(LockWaitTest, AWaitWithoutAWindowEndsAtItsBound) {
  VirtualClock clock;
  const std::uint32_t start = clock.now();
  int result = 0;
  ASSERT_TRUE(
      withChildHolding([&] { return holdExclusive(); },
                       [&] { result = DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO); }));
  EXPECT_EQ(result, DB_ARQUIVO_BLOQUEADO);
  EXPECT_GE(clock.now() - start, 30000u);
  EXPECT_LE(clock.now() - start, 30100u);
  // Free again: the open goes through.
  EXPECT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
}

// The wait window comes after the first second, counts the time waited and
// gives the wait up on Cancel.
TEST_F(LockWaitTest, CancellingTheWaitWindowGivesUp) {
  VirtualClock clock;
  const std::uint32_t start = clock.now();
  std::vector<std::string> elapsed;
  std::uint32_t shownAt = 0;
  kx::testing::DialogScript script;
  script.onModeless(2, [&](kx::testing::ScriptedDialog& d, int pump) {
    if (pump == 1) shownAt = clock.now() - start;
    if (elapsed.empty() || elapsed.back() != d.text(101)) elapsed.push_back(d.text(101));
    if (d.text(101) == "01:15") d.click(2);
  });
  int result = 0;
  ASSERT_TRUE(
      withChildHolding([&] { return holdExclusive(); },
                       [&] { result = DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO); }));
  EXPECT_EQ(result, DB_ARQUIVO_BLOQUEADO);
  EXPECT_GE(shownAt, 1000u);
  EXPECT_LT(shownAt, 1100u);
  ASSERT_EQ(elapsed.size(), 75u);
  EXPECT_EQ(elapsed.front(), "00:01");
  EXPECT_EQ(elapsed[59], "01:00");
  ASSERT_EQ(script.showings(2).size(), 1u);
  const std::string text = script.showings(2)[0]->initial(104)->text;
  EXPECT_EQ(text.substr(0, 7), "[0000] ");
  EXPECT_NE(text.find("produtos"), std::string::npos);
}

TEST_F(LockWaitTest, AQuitMessageEndsTheWait) {
  VirtualClock clock;
  int result = 0;
  ASSERT_TRUE(withChildHolding([&] { return holdExclusive(); },
                               [&] {
                                 kx::platform::postQuitMessage(0);
                                 result = DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO);
                               }));
  EXPECT_EQ(result, DB_ARQUIVO_BLOQUEADO);
  kx::platform::Message m;
  EXPECT_FALSE(kx::platform::peekMessage(&m, true));
}

// An index file held by another program: attaching it waits as a table
// does, and a wait that ends without the file answers -1, as every failure
// to attach does.
TEST_F(LockWaitTest, AnIndexThatCannotBeOpenedAnswersMinusOne) {
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  auto holdIndex = [&] {
    CONEXAO c = 0;
    return DBASE_Conecta(&c, folder_.windows().c_str()) == DB_OK &&
           DBASE_Abre(c, "produtos", 0x02 | DB_COMPARTILHADO) == DB_OK &&
           DBASE_AssociaIndiceId(c, "prodcod", 1, DB_EXCLUSIVO) == DB_OK;
  };
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    VirtualClock clock;
    // Without a window the wait ends at its bound; in one, the user cancels.
    std::optional<kx::testing::DialogScript> script;
    if (cancel) {
      script.emplace();
      script->onModeless(2, [&](kx::testing::ScriptedDialog& d, int) { d.click(2); });
    }
    int result = 0;
    ASSERT_TRUE(
        withChildHolding(holdIndex, [&] { result = DBASE_AssociaIndiceId(db_, "prodcod", 1, 0); }));
    EXPECT_EQ(result, DB_ERRO);
    if (script) {
      EXPECT_EQ(script->showings(2).size(), 1u);
    }
  }
  EXPECT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
}

TEST_F(LockWaitTest, AMarkerLeftByADeadWriterIsRefusedToAReader) {
  folder_.write("produtos.ixm", "produtos.dat\r\nprodcod 1 0\r\n");
  EXPECT_EQ(DBASE_Abre(db_, "produtos", DB_COMPARTILHADO), DB_CABECALHO_INVALIDO);
  EXPECT_TRUE(folder_.exists("produtos.ixm"));
  // A writer rebuilds the index it names, and the marker goes.
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
  EXPECT_FALSE(folder_.exists("produtos.ixm"));
  EXPECT_EQ(folder_.read("prodcod.idx").size(), 1074u);
  // A marker its writer still holds is left alone.
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
  ASSERT_TRUE(folder_.exists("produtos.ixm"));
  CONEXAO other = 0;
  ASSERT_EQ(DBASE_Conecta(&other, folder_.windows().c_str()), DB_OK);
  EXPECT_EQ(DBASE_Abre(other, "produtos", DB_COMPARTILHADO), DB_OK);
  EXPECT_TRUE(folder_.exists("produtos.ixm"));
  DBASE_Desconecta(other);
}

// Denying writes denies reading too: another program can open the table
// neither way while it is held so; shared, both.
TEST_F(LockWaitTest, DenyWriteKeepsOthersFromReadingAndWriting) {
  for (std::uint32_t held : {0x02 | DB_NEGA_ESCRITA, 0x02 | DB_COMPARTILHADO}) {
    int reading = 0, writing = 0;
    ASSERT_TRUE(withChildHolding(
        [&] {
          CONEXAO c = 0;
          return DBASE_Conecta(&c, folder_.windows().c_str()) == DB_OK &&
                 DBASE_Abre(c, "produtos", held) == DB_OK;
        },
        [&] {
          reading = DBASE_Abre(db_, "produtos", DB_COMPARTILHADO | DB_NAO_ESPERA);
          DBASE_Fecha(db_);
          writing = DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO | DB_NAO_ESPERA);
          DBASE_Fecha(db_);
        }));
    const int expected = held == (0x02 | DB_NEGA_ESCRITA) ? DB_ARQUIVO_BLOQUEADO : DB_OK;
    EXPECT_EQ(reading, expected) << held;
    EXPECT_EQ(writing, expected) << held;
  }
}

}  // namespace
}  // namespace kx::kxdb::test
