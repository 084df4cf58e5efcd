// Index files through the exports: golden sizes, orders, equal keys, empty
// keys, numeric text and the undo of refused changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

// Drives index files from creation through splits, refusals and deletes, checking them by walks,
// lookups and, for the page layout, raw bytes. The fixture gives an empty product table without
// indexes, so each test attaches its own before inserting. The index chosen with
// DBASE_IndiceAtualId decides how later lookups and walks run, and a flush must come before the
// index file is read from disk.
class IndexTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
  }
  // Without extra flags the index is unique; DB_DUPLICADAS lets equal keys in.
  void attachCode(std::uint32_t extra = 0) {
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE | extra), DB_OK);
    ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  }
  std::vector<std::string> walkCodes() {
    std::vector<std::string> codes;
    std::vector<std::uint8_t> record(25);
    // The walk stops at any answer but DB_OK, so an error looks like an early end; callers notice
    // it by comparing the list or its size.
    for (int r = DBASE_Primeiro(db_, record.data()); r == DB_OK;
         r = DBASE_Proximo(db_, record.data())) {
      codes.push_back(codeOf(record));
    }
    return codes;
  }
};

TEST_F(IndexTest, NewIndexIs1074BytesAndTheFirstSplitMakes3210) {
  attachCode();
  ASSERT_EQ(DBASE_Flush(db_), DB_OK);
  EXPECT_EQ(folder_.read("prodcod.idx").size(), 1074u);
  // Entries of 22 bytes: 46 fit in the root, the 47th splits it.
  for (int i = 0; i < 46; ++i) ASSERT_EQ(insert({"K" + std::to_string(100 + i), i, "1"}), DB_OK);
  ASSERT_EQ(DBASE_Flush(db_), DB_OK);
  EXPECT_EQ(folder_.read("prodcod.idx").size(), 1074u);
  ASSERT_EQ(insert({"K200", 46, "1"}), DB_OK);
  ASSERT_EQ(DBASE_Flush(db_), DB_OK);
  const std::string file = folder_.read("prodcod.idx");
  // The split adds two pages of 1068 bytes, one for each half: 1074 + 2 * 1068 = 3210.
  ASSERT_EQ(file.size(), 3210u);
  auto u16 = [&](std::size_t at) {
    // Low byte first: 5E 08 reads as 2142. The casts keep bytes from 80 up from being
    // sign-extended.
    return static_cast<std::uint8_t>(file[at]) | (static_cast<std::uint8_t>(file[at + 1]) << 8);
  };
  auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(u16(at) | (u16(at + 2) << 16));
  };
  EXPECT_EQ(file.substr(0, 22), "Arquivo de Indexacao\r\n");
  EXPECT_EQ(u16(42), 98);
  EXPECT_EQ(u16(44 + 4), 22);         // the root keeps the median alone
  EXPECT_EQ(i32(44 + 6), 2142);       // its left child: the rest of the old root
  EXPECT_EQ(i32(44 + 10 + 4), 1074);  // its right child: the right half
  EXPECT_EQ(i32(1068), -1);           // no free page
  EXPECT_EQ(u16(1072), 2);            // height
  EXPECT_EQ(i32(1118), 1074);         // the pages carry their addresses
  EXPECT_EQ(i32(2186), 2142);
  // The bytes used in both halves plus the median's 22 make 47 entries, so the split lost none and
  // doubled none.
  EXPECT_EQ(u16(1118 + 4) + u16(2186 + 4) + 22, 47 * 22);
}

TEST_F(IndexTest, UniqueIndexRefusesAnEqualKeyAndStoresNothing) {
  attachCode();
  ASSERT_EQ(insert({"ABC", 1, "1"}), DB_OK);
  EXPECT_EQ(insert({"abc", 2, "2"}), DB_ERRO);
  EXPECT_EQ(DBASE_NRegistros(db_), 1);
  // Empty keys are not stored and do not conflict.
  ASSERT_EQ(insert({"", 3, "3"}), DB_OK);
  ASSERT_EQ(insert({"", 4, "4"}), DB_OK);
  // The two records without a code are in the table, but a walk by this index does not reach them.
  EXPECT_EQ(walkCodes(), std::vector<std::string>{"ABC"});
}

TEST_F(IndexTest, EqualKeysComeBackInTheOrderOfTheLeaf) {
  attachCode(DB_DUPLICADAS);
  ASSERT_EQ(insert({"K", 1, "1"}), DB_OK);
  ASSERT_EQ(insert({"K", 2, "2"}), DB_OK);
  ASSERT_EQ(insert({"K", 3, "3"}), DB_OK);
  std::vector<std::uint8_t> record(25);
  std::vector<std::int32_t> prices;
  for (int r = DBASE_Primeiro(db_, record.data()); r == DB_OK;
       r = DBASE_Proximo(db_, record.data())) {
    std::int32_t price;
    // The price tells the three equal codes apart.
    std::memcpy(&price, record.data() + 15, 4);
    prices.push_back(price);
  }
  // A new equal key goes in right after the first: 1, then 1 2, then 1 3 2. A lookup answers the
  // first of them.
  EXPECT_EQ(prices, (std::vector<std::int32_t>{1, 3, 2}));
  ASSERT_EQ(DBASE_Le(db_, "K", record.data()), DB_OK);
  std::int32_t price;
  std::memcpy(&price, record.data() + 15, 4);
  EXPECT_EQ(price, 1);
}

TEST_F(IndexTest, NumericTextKeysLoseLeadingZeros) {
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_CRIA_INDICE), DB_OK);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 3), DB_OK);
  std::vector<std::uint8_t> record = productRecord({"A", 1, "00123"});
  ASSERT_EQ(DBASE_Insere(db_, record.data()), DB_OK);
  // The insert changes the caller's buffer too: the field comes back without its zeros. The lookup
  // text is treated the same way, so 0123 finds the record.
  EXPECT_EQ(numberOf(record), "123");
  ASSERT_EQ(DBASE_Le(db_, "0123", record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "A");
  EXPECT_EQ(insert({"B", 2, "12 3"}), DB_CAMPO_INVALIDO);
  EXPECT_EQ(insert({"B", 2, "12a"}), DB_CAMPO_INVALIDO);
  EXPECT_EQ(DBASE_NRegistros(db_), 1);
  ASSERT_EQ(insert({"C", 3, "99"}), DB_OK);
  ASSERT_EQ(insert({"D", 4, "100"}), DB_OK);
  // The order is by value, 99, 100, 123; plain text order would put 99 last.
  EXPECT_EQ(walkCodes(), (std::vector<std::string>{"C", "D", "A"}));
}

TEST_F(IndexTest, AttachRefusesWhatItCannotIndex) {
  EXPECT_EQ(DBASE_AssociaIndiceId(db_, "x", 9, DB_CRIA_INDICE), DB_CAMPO_INVALIDO);
  EXPECT_EQ(DBASE_AssociaIndice(db_, "x", "NADA", DB_CRIA_INDICE), DB_CAMPO_INVALIDO);
  EXPECT_EQ(DBASE_AssociaIndice(db_, "x", nullptr, DB_CRIA_INDICE), DB_OK);
  EXPECT_EQ(DBASE_AssociaIndiceId(db_, "nomecomquatorze", 1, DB_CRIA_INDICE), DB_ERRO);
  EXPECT_EQ(DBASE_IndiceAtualId(db_, 2), DB_CAMPO_INVALIDO);
  EXPECT_EQ(DBASE_AssociaIndiceId(db_, "faltando", 1, 0), DB_ERRO);
  // Several indexes may share one field. Ten still attach after the calls above, and the eleventh
  // finds no slot.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, ("i" + std::to_string(i)).c_str(), 2, DB_CRIA_INDICE),
              DB_OK);
  }
  EXPECT_EQ(DBASE_AssociaIndiceId(db_, "i10", 2, DB_CRIA_INDICE), DB_SEM_SLOT);
}

TEST_F(IndexTest, KeysOver256BytesAreRefusedAtAttach) {
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  // One byte over the limit of 256.
  CAMPO fields[] = {field("X", TC_INT8, 1), field("LONGO", TC_TEXTO, 257)};
  ESTRUTURA s{2, fields};
  ASSERT_EQ(DBASE_Cria(db_, "longo", &s, 2), DB_OK);
  EXPECT_EQ(DBASE_AssociaIndiceId(db_, "longo", 1, DB_CRIA_INDICE), DB_CAMPO_INVALIDO);
}

TEST_F(IndexTest, RefusedRewriteChangesNoIndex) {
  // NUMERO is attached before CODIGO, so an update that went through the indexes in that order
  // would already hold the number 7 when the code B is refused, and would have to take it back.
  ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_CRIA_INDICE), DB_OK);
  attachCode();
  ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
  ASSERT_EQ(insert({"B", 2, "2"}), DB_OK);
  std::vector<std::uint8_t> record(25);
  ASSERT_EQ(DBASE_Le(db_, "A", record.data()), DB_OK);
  // The new number is free but the new code belongs to B.
  std::vector<std::uint8_t> changed = productRecord({"B", 1, "7"});
  EXPECT_EQ(DBASE_Grava(db_, changed.data()), DB_ERRO);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 3), DB_OK);
  EXPECT_EQ(DBASE_Le(db_, "7", record.data()), DB_NAO_ENCONTRADO);
  ASSERT_EQ(DBASE_Le(db_, "1", record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "A");
}

TEST_F(IndexTest, RandomChangesKeepTheOrder) {
  attachCode();
  // The fixed seed repeats the same changes on every run. With 700 possible codes in 3000 steps,
  // repeated inserts and deletes of stored codes both occur.
  std::mt19937 random(7);
  std::set<std::string> model;
  std::vector<std::uint8_t> record(25);
  for (int step = 0; step < 3000; ++step) {
    std::string code = "C" + std::to_string(random() % 700);
    if (random() % 3 != 0) {
      int r = insert({code, step, "1"});
      // The set mirrors the index: insert reports whether the code was new, which is just when the
      // table must accept it.
      EXPECT_EQ(r, model.insert(code).second ? DB_OK : DB_ERRO) << code;
    } else if (DBASE_Le(db_, code.c_str(), record.data()) == DB_OK) {
      // Deletes the record that the lookup in the condition has just read.
      ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
      model.erase(code);
    } else {
      EXPECT_EQ(model.count(code), 0u);
    }
    // Flushing now and then makes later changes work on an index that has already been written
    // out.
    if (step % 500 == 0) {
      ASSERT_EQ(DBASE_Flush(db_), DB_OK);
    }
  }
  std::vector<std::string> walked = walkCodes();
  EXPECT_EQ(walked.size(), model.size());
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
  // Backwards gives the same in reverse.
  std::vector<std::string> back;
  for (int r = DBASE_Ultimo(db_, record.data()); r == DB_OK;
       r = DBASE_Anterior(db_, record.data())) {
    back.push_back(codeOf(record));
  }
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, walked);
}

}  // namespace
}  // namespace kx::kxdb::test
