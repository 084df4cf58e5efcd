// The table file's bytes and the table exports' edge cases.
#include <gtest/gtest.h>

#include <cstring>

#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

// Takes numbers so that zero bytes are kept: a string literal converted to std::string would stop
// at its first zero. The layouts below need many of them.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// A table of two fields written from the layout: header, count, descriptors.
TEST_F(TableTest, NewTableFileHasTheHeaderByteForByte) {
  CAMPO fields[] = {field("X", TC_INT8, 1), field("NOME", TC_TEXTO, 5)};
  ESTRUTURA s{2, fields};
  ASSERT_EQ(DBASE_Cria(db_, "tab", &s, 0x02), DB_OK);
  // One byte for X, then NOME padded with zeros to its 5 bytes, which makes the record length of 6
  // expected in the header.
  char record[6] = {0, 'a', 'b', 0, 0, 0};
  ASSERT_EQ(DBASE_Insere(db_, record), DB_OK);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);

  // These 29 characters, the 0x1A and ten zeros fill bytes 0 to 39, so the checksum word lands at
  // offset 40.
  std::string expected = "Arquivo OSTRANA DataBase 1.00";
  expected += '\x1A';
  expected += std::string(10, '\0');
  std::string rest;
  rest += std::string(2, '\0');       // checksum, filled below
  rest += bytes({6, 0});              // record length
  // The fixed header takes 54 bytes and each descriptor 21, so data starts at 96. Words are stored
  // low byte first.
  rest += bytes({54 + 42, 0});        // data offset
  rest += bytes({0, 1, 0, 0, 0, 0});  // 46..51
  rest += bytes({2, 0});              // field count
  // A descriptor is the name padded with zeros to 15 bytes, then 6 bytes of which the third holds
  // the field's length: 1 for X, 5 for NOME.
  std::string d1 = std::string("X") + std::string(14, '\0') + bytes({1, 0, 1, 0, 0, 0});
  std::string d2 = std::string("NOME") + std::string(11, '\0') + bytes({0, 0, 5, 0, 0, 0});
  expected += rest + d1 + d2;
  // XOR of everything, with the checksum word taken as 98.
  std::uint8_t sum = 0;
  // The sum covers the header and the descriptors only. The record is appended after it, so an
  // insert leaves the checksum as it was.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    sum ^= i == 40 ? 98 : static_cast<std::uint8_t>(expected[i]);
  }
  expected[40] = static_cast<char>(sum);
  expected += std::string(record, 6);
  EXPECT_EQ(folder_.read("tab.dat"), expected);
}

TEST_F(TableTest, ConnectionsRunOutAfterForty) {
  std::vector<CONEXAO> taken;
  int result = DB_OK;
  while (result == DB_OK) {
    CONEXAO c = 0;
    result = DBASE_Conecta(&c, nullptr);
    if (result == DB_OK) taken.push_back(c);
  }
  EXPECT_EQ(result, DB_SEM_SLOT);
  EXPECT_EQ(taken.size(), 39u);  // the fixture holds one
  // No handle to give: -3 before the folder is looked at.
  CONEXAO none = 0;
  // With a handle free, this missing folder answers DB_ERRO, as the next test shows; DB_SEM_SLOT
  // here therefore proves the order of the checks.
  EXPECT_EQ(DBASE_Conecta(&none, (folder_.windows() + "nada").c_str()), DB_SEM_SLOT);
  // The handles are shared by the whole process, so they must be given back or later tests could
  // not connect.
  for (CONEXAO c : taken) DBASE_Desconecta(c);
  EXPECT_EQ(DBASE_Fecha(0), DB_HANDLE_INVALIDO);
  EXPECT_EQ(DBASE_Fecha(41), DB_HANDLE_INVALIDO);
  // Unlike DBASE_Fecha, this call answers 0 for a bad handle, not DB_HANDLE_INVALIDO.
  EXPECT_EQ(DBASE_TrataLockDireto(41, 5), 0);
}

TEST_F(TableTest, DirectoriesAndNamesAreChecked) {
  CONEXAO c = 0;
  EXPECT_EQ(DBASE_Conecta(&c, (folder_.windows() + "nada").c_str()), DB_ERRO);
  EXPECT_EQ(DBASE_Conecta(&c, std::string(255, 'a').c_str()), DB_ERRO);
  ASSERT_EQ(DBASE_Conecta(&c, "C:\\"), DB_OK);  // a drive root is not checked
  DBASE_Desconecta(c);
  std::vector<CAMPO> fields = productFields();
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  // The name has 15 characters and no extension.
  EXPECT_EQ(DBASE_Cria(db_, "nomecomquatorze", &s, 2), DB_ERRO);
  EXPECT_EQ(DBASE_Abre(db_, "naoexiste", 2), DB_NAO_ENCONTRADO);
}

// The .dat ending is added only to a name that has no extension of its own.
TEST_F(TableTest, NameWithAnExtensionIsUsedAsItIs) {
  std::vector<CAMPO> fields = productFields();
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  ASSERT_EQ(DBASE_Cria(db_, "tab.xyz", &s, 2), DB_OK);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  EXPECT_TRUE(folder_.exists("tab.xyz"));
  EXPECT_FALSE(folder_.exists("tab.xyz.dat"));
}

// One byte to overwrite in a good header, with its offset in the file.
struct BadHeader {
  const char* what;
  std::size_t offset;
  std::uint8_t value;
};

TEST_F(TableTest, BadHeadersAreRefused) {
  createProducts();
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  const std::string good = folder_.read("produtos.dat");
  // Each change keeps the checksum right by also flipping byte 46, which no
  // one reads, so only the checked rule can refuse it.
  const BadHeader cases[] = {
      {"wrong checksum", 40, 0},
      {"record length 0", 42, 0},
      {"record too short for its fields", 42, 10},
      {"data inside the descriptors", 44, 60},
  };
  for (const BadHeader& c : cases) {
    std::string bad = good;
    std::uint8_t old = static_cast<std::uint8_t>(bad[c.offset]);
    bad[c.offset] = static_cast<char>(c.value);
    if (c.offset != 40) {
      // XORing byte 46 with the old and the new value cancels the change in the sum. Record length
      // 25 turned into 10 flips byte 46 by 25 ^ 10 = 19.
      bad[46] = static_cast<char>(bad[46] ^ old ^ c.value);
    } else {
      // Replaces the value from the case table: flipping one bit of the right checksum is sure to
      // make it wrong, while a fixed value could happen to match.
      bad[40] = static_cast<char>(old ^ 1);
    }
    // The high byte of the record length. It is already 0 for 25-byte records, so clearing it
    // needs no correction of the sum.
    if (c.offset == 42) bad[43] = 0;
    folder_.write("produtos.dat", bad);
    EXPECT_EQ(DBASE_Abre(db_, "produtos", 2), DB_CABECALHO_INVALIDO) << c.what;
    // A refused open leaves no table behind on the connection, so the count is 0.
    EXPECT_EQ(DBASE_NRegistros(db_), 0) << c.what;
  }
  // A wrong text at the start is accepted.
  std::string text = good;
  text[0] = 'a';
  text[40] = static_cast<char>(text[40] ^ 'A' ^ 'a');
  folder_.write("produtos.dat", text);
  EXPECT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
}

TEST_F(TableTest, CountIgnoresAPartialRecordAndReadsByNumber) {
  createProducts();
  ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
  ASSERT_EQ(insert({"B", 2, "2"}), DB_OK);
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  // Seven bytes are less than a 25-byte record: (50 + 7) / 25 still gives 2.
  folder_.write("produtos.dat", folder_.read("produtos.dat") + "partial");
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 2), DB_OK);
  EXPECT_EQ(DBASE_NRegistros(db_), 2);
  std::vector<std::uint8_t> record(25);
  std::int32_t n = 1;
  ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "B");
  // Numbers start at 0, so the count itself is the first number past the end.
  n = 2;
  EXPECT_EQ(DBASE_Le(db_, &n, record.data()), DB_FIM_ARQUIVO);
}

TEST_F(TableTest, WalkWithoutIndexAnswersDeletedRecords) {
  createProducts();
  for (const char* code : {"A", "B", "C"}) ASSERT_EQ(insert({code, 0, "1"}), DB_OK);
  std::vector<std::uint8_t> record(25);
  std::int32_t n = 1;
  // DBASE_Exclui takes no record number: this read makes record 1 the current one, which is then
  // deleted.
  ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
  ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
  EXPECT_EQ(DBASE_NRegistros(db_), 3);
  ASSERT_EQ(DBASE_Primeiro(db_, record.data()), DB_OK);
  EXPECT_EQ(DBASE_Proximo(db_, record.data()), DB_REGISTRO_EXCLUIDO);
  EXPECT_EQ(DBASE_Proximo(db_, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "C");
  EXPECT_EQ(DBASE_Proximo(db_, record.data()), DB_FIM_ARQUIVO);
  EXPECT_EQ(DBASE_Le(db_, &n, record.data()), DB_REGISTRO_EXCLUIDO);
  const std::string file = folder_.read("produtos.dat");
  // Four descriptors put the data at 54 + 84 = 138; 25 bytes on is the first byte of record 1, its
  // X field, where a deletion sets 0x80.
  EXPECT_EQ(static_cast<std::uint8_t>(file[54 + 4 * 21 + 25]), 0x80);
}

// Without an index only a lookup that answers 0 moves the current record:
// a deleted record read by number is handed back with -20 and the walk goes
// on from the record read before it. A walk step onto a deleted record does
// make it current.
TEST_F(TableTest, ALookupOfADeletedRecordLeavesTheCurrentRecord) {
  createProducts();
  for (int i = 0; i < 7; ++i) ASSERT_EQ(insert({"R" + std::to_string(i), i, "1"}), DB_OK);
  std::vector<std::uint8_t> record(25);
  std::int32_t n = 5;
  ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
  ASSERT_EQ(DBASE_Exclui(db_), DB_OK);
  using Lookup = decltype(&DBASE_Le);
  for (Lookup lookup : {&DBASE_Le, &DBASE_Localiza}) {
    n = 1;
    ASSERT_EQ(lookup(db_, &n, record.data()), DB_OK);
    n = 5;
    EXPECT_EQ(lookup(db_, &n, record.data()), DB_REGISTRO_EXCLUIDO);
    // The buffer is filled even though the answer is not DB_OK.
    EXPECT_EQ(codeOf(record), "R5");
    n = 9;
    EXPECT_EQ(lookup(db_, &n, record.data()), DB_FIM_ARQUIVO);
    // Neither the deleted record 5 nor number 9 past the end moved the position, so the step goes
    // from 1 to 2.
    ASSERT_EQ(DBASE_Proximo(db_, record.data()), DB_OK);
    EXPECT_EQ(codeOf(record), "R2");
    n = 5;
    EXPECT_EQ(lookup(db_, &n, record.data()), DB_REGISTRO_EXCLUIDO);
    ASSERT_EQ(DBASE_Anterior(db_, record.data()), DB_OK);
    EXPECT_EQ(codeOf(record), "R1");
  }
  n = 4;
  ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
  EXPECT_EQ(DBASE_Proximo(db_, record.data()), DB_REGISTRO_EXCLUIDO);
  EXPECT_EQ(DBASE_Proximo(db_, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "R6");
}

// DBASE_Cria makes the table with read and write access whatever the other
// bits of its flags, and inserting looks at no flag.
TEST_F(TableTest, ATableMadeAnewTakesWritesWhateverItsFlags) {
  std::vector<CAMPO> fields = productFields();
  ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
  // None of these values has bit 0x02, without which DBASE_Abre gives a table that refuses writes.
  // Each pass makes table and index anew over the files of the last.
  for (std::uint32_t flags : {0u, 0x40u, 0x10u, 0x20u, 0x80000000u}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(DBASE_Cria(db_, "produtos", &s, flags), DB_OK);
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
    ASSERT_EQ(insert({"A", 1, "1"}), DB_OK);
    ASSERT_EQ(insert({"B", 2, "2"}), DB_OK);
    std::vector<std::uint8_t> record(25);
    ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
    ASSERT_EQ(DBASE_Le(db_, "A", record.data()), DB_OK);
    std::vector<std::uint8_t> changed = productRecord({"C", 3, "3"});
    EXPECT_EQ(DBASE_Grava(db_, changed.data()), DB_OK);
    ASSERT_EQ(DBASE_Le(db_, "B", record.data()), DB_OK);
    EXPECT_EQ(DBASE_Exclui(db_), DB_OK);
    EXPECT_EQ(DBASE_NRegistros(db_), 2);
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
    // Opening again shows that the changes reached both files.
    ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02), DB_OK);
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
    ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
    EXPECT_EQ(DBASE_Le(db_, "C", record.data()), DB_OK);
    // Through an index a deleted record is not found at all, where a read by number answers
    // DB_REGISTRO_EXCLUIDO.
    EXPECT_EQ(DBASE_Le(db_, "B", record.data()), DB_NAO_ENCONTRADO);
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  }
}

TEST_F(TableTest, ProtectedRangeKeepsTheBytesOnDiskAndIsClipped) {
  createProducts();
  ASSERT_EQ(insert({"ABCDEFGHIJKLM", 7, "12345"}), DB_OK);
  std::vector<std::uint8_t> record(25);
  std::int32_t n = 0;
  ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
  ASSERT_EQ(DBASE_ProtegeAreaReg(db_, 2, 3), DB_OK);
  std::vector<std::uint8_t> changed = productRecord({"zzzzzzzzzzzzz", 9, "12345"});
  ASSERT_EQ(DBASE_Grava(db_, changed.data()), DB_OK);
  ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
  // Offsets count from 0 in the record and the code starts at byte 1, so bytes 2 to 4 are its
  // second to fourth letters, BCD.
  EXPECT_EQ(codeOf(record), "zBCDzzzzzzzzz");
  // A range running past the record's end keeps the tail and writes the rest.
  ASSERT_EQ(DBASE_ProtegeAreaReg(db_, 20, 100), DB_OK);
  changed = productRecord({"yyyy", 11, "67890"});
  ASSERT_EQ(DBASE_Grava(db_, changed.data()), DB_OK);
  ASSERT_EQ(DBASE_Le(db_, &n, record.data()), DB_OK);
  // The new range replaced the earlier one: the letters BCD are no longer kept.
  EXPECT_EQ(codeOf(record), "yyyy");
  // NUMERO starts at byte 19, just before the range: only its first digit is written, and 2345
  // stays from 12345.
  EXPECT_EQ(numberOf(record), "62345");
  EXPECT_EQ(DBASE_NRegistros(db_), 1);
}

TEST_F(TableTest, StructureAndErrorText) {
  createProducts();
  // The caller provides one block for the structure and its four 21-byte descriptors; the size
  // answered counts the descriptors alone, 84.
  std::vector<std::uint8_t> room(sizeof(ESTRUTURA) + 4 * 21);
  std::int32_t size = 0;
  auto* s = reinterpret_cast<ESTRUTURA*>(room.data());
  ASSERT_EQ(DBASE_LeEstrutura(db_, s, &size), DB_OK);
  EXPECT_EQ(size, 84);
  EXPECT_EQ(s->nCampos, 4);
  EXPECT_STREQ(s->campos[1].nome, "CODIGO");
  EXPECT_EQ(s->campos[1].tamanho, 14);
  // The number appears without its sign, and the text ends in a space.
  EXPECT_STREQ(DBASE_ErroLiteral(-9), "DB (9) ");
}

}  // namespace
}  // namespace kx::kxdb::test
