// DATOBJ on its own: both variants over one table, a table whose records
// grew since the object's layout was made, and folders it cannot keep.
#include "kx/data/datobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kx/testing/guarded.h"
#include "kx/testing/temp_folder.h"

namespace kx::data {
namespace {

using kx::testing::Guarded;

CAMPO field(const char* name, std::uint16_t type, std::uint16_t length) {
  CAMPO f{};
  std::strncpy(f.nome, name, sizeof f.nome - 1);
  f.tipo = type;
  f.tamanho = length;
  return f;
}

// X, CODIGO (numeric text 6), NOME (text 10): 17 bytes.
std::vector<CAMPO> itemFields() {
  return {field("X", TC_INT8, 1), field("CODIGO", TC_NUMERICO, 6), field("NOME", TC_TEXTO, 10)};
}

// An object over "itens" whose record is a guarded buffer of 17 bytes.
class Items final : public DATOBJ {
 public:
  explicit Items(DatObjAccess access) : DATOBJ(access) {
    DatObjLayout layout;
    layout.record = static_cast<std::uint8_t*>(record_.data());
    layout.recordLength = 17;
    layout.structure = {static_cast<std::uint16_t>(fields_.size()), fields_.data()};
    layout.tableName = "itens";
    layout.indexes = {{"itencod", 1, false}};
    DefineLayout(layout);
  }
  void Exporta(void*) override {}
  Guarded& bytes() { return record_; }
  void set(const char* code, const char* name) {
    std::memset(record_.data(), 0, 17);
    std::memcpy(record_.chars() + 1, code, std::strlen(code));
    std::memcpy(record_.chars() + 7, name, std::strlen(name));
  }
  std::string name() const {
    return std::string(record_.chars() + 7, strnlen(record_.chars() + 7, 10));
  }

 private:
  std::vector<CAMPO> fields_ = itemFields();
  Guarded record_{"DATOBJ record", 17, 0};
};

class DatObjTest : public ::testing::Test {
 protected:
  kx::testing::TempFolder folder;
};

TEST_F(DatObjTest, TheReadWriteVariantCreatesWritesAndTheReadOnlyOneReads) {
  {
    Items writer(DatObjAccess::kReadWrite);
    ASSERT_EQ(writer.Conecta(folder.windows().c_str()), DB_OK);
    ASSERT_EQ(writer.Cria(0x02 | DB_COMPARTILHADO), DB_OK);
    writer.set("2", "DOIS");
    ASSERT_EQ(writer.Insere(), DB_OK);
    writer.set("1", "UM");
    ASSERT_EQ(writer.Insere(), DB_OK);
    ASSERT_EQ(writer.Le("2"), DB_OK);
    std::memcpy(writer.bytes().chars() + 7, "DUAS", 5);
    ASSERT_EQ(writer.Grava(), DB_OK);
    ASSERT_EQ(writer.Flush(), DB_OK);
  }
  Items reader(DatObjAccess::kReadOnly);
  ASSERT_EQ(reader.Conecta(folder.windows().c_str()), DB_OK);
  ASSERT_EQ(reader.Abre(DB_COMPARTILHADO), DB_OK);
  ASSERT_EQ(reader.Primeiro(), DB_OK);
  EXPECT_EQ(reader.name(), "UM");
  ASSERT_EQ(reader.Proximo(), DB_OK);
  EXPECT_EQ(reader.name(), "DUAS");
  EXPECT_EQ(reader.Existe("1"), 1);
  EXPECT_EQ(reader.Existe("3"), 0);
  EXPECT_EQ(reader.NRegistros(), 2);
  // Writes belong to the read/write variant.
  EXPECT_EQ(reader.Insere(), DB_ERRO);
  EXPECT_EQ(reader.Cria(0x02), DB_ERRO);
}

// Fields appended by a restructure make the table's records longer than the
// object's: reads give the object its own length, never more, and writes,
// which would lose the appended fields, are refused.
TEST_F(DatObjTest, ATableWithLongerRecordsNeverOverrunsTheRecord) {
  {
    std::vector<CAMPO> fields = itemFields();
    fields.push_back(field("EXTRA", TC_TEXTO, 40));
    ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
    CONEXAO c = 0;
    ASSERT_EQ(DBASE_Conecta(&c, folder.windows().c_str()), DB_OK);
    ASSERT_EQ(DBASE_Cria(c, "itens", &s, 0x02 | DB_COMPARTILHADO), DB_OK);
    ASSERT_EQ(DBASE_AssociaIndiceId(c, "itencod", 1, DB_CRIA_INDICE), DB_OK);
    std::vector<std::uint8_t> record(57, 'e');
    record[0] = 0;
    std::memcpy(record.data() + 1, "1\0\0\0\0\0", 6);
    std::memcpy(record.data() + 7, "LONGO\0\0\0\0\0", 10);
    ASSERT_EQ(DBASE_Insere(c, record.data()), DB_OK);
    DBASE_Desconecta(c);
  }
  for (DatObjAccess access : {DatObjAccess::kReadOnly, DatObjAccess::kReadWrite}) {
    Items items(access);
    ASSERT_EQ(items.Conecta(folder.windows().c_str()), DB_OK);
    ASSERT_EQ(items.Abre(0x02 | DB_COMPARTILHADO), DB_OK);
    ASSERT_EQ(items.Le("1"), DB_OK);
    EXPECT_EQ(items.name(), "LONGO");
    EXPECT_TRUE(items.bytes().check());
    if (access == DatObjAccess::kReadWrite) {
      EXPECT_EQ(items.Grava(), DB_CABECALHO_INVALIDO);
      EXPECT_EQ(items.Insere(), DB_CABECALHO_INVALIDO);
    }
  }
}

TEST_F(DatObjTest, AFolderTooLongToKeepIsRefusedNotCut) {
  Items items(DatObjAccess::kReadOnly);
  const std::string longFolder = folder.windows() + std::string(130, 'd') + "\\";
  EXPECT_EQ(items.Conecta(longFolder.c_str()), DB_ERRO);
  EXPECT_FALSE(items.connected());
  EXPECT_EQ(items.Abre(DB_COMPARTILHADO), DB_HANDLE_INVALIDO);
}

}  // namespace
}  // namespace kx::data
