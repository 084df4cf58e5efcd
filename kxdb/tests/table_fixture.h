// A data folder and a connection for one test, with helpers to describe
// tables and build records.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kx/kxaux/profile.h"
#include "kx/kxdb.h"
#include "kx/testing/temp_folder.h"

namespace kx::kxdb::test {

inline CAMPO field(const char* name, std::uint16_t type, std::uint16_t length = 0) {
  CAMPO f{};
  std::strncpy(f.nome, name, sizeof f.nome - 1);
  f.tipo = type;
  f.tamanho = length;
  return f;
}

// The product table of the tests: X (mark), CODIGO text 14, PRECO int32,
// NUMERO numeric text 6. 25 bytes a record.
inline std::vector<CAMPO> productFields() {
  return {field("X", TC_INT8, 1), field("CODIGO", TC_TEXTO, 14), field("PRECO", TC_INT32, 4),
          field("NUMERO", TC_NUMERICO, 6)};
}

struct Product {
  std::string code;
  std::int32_t price = 0;
  std::string number;
};

inline std::vector<std::uint8_t> productRecord(const Product& p) {
  std::vector<std::uint8_t> record(25, 0);
  std::memcpy(record.data() + 1, p.code.data(), std::min<std::size_t>(p.code.size(), 14));
  std::memcpy(record.data() + 15, &p.price, 4);
  std::memcpy(record.data() + 19, p.number.data(), std::min<std::size_t>(p.number.size(), 6));
  return record;
}

inline std::string codeOf(const std::vector<std::uint8_t>& record) {
  return std::string(reinterpret_cast<const char*>(record.data() + 1),
                     strnlen(reinterpret_cast<const char*>(record.data() + 1), 14));
}

inline std::string numberOf(const std::vector<std::uint8_t>& record) {
  return std::string(reinterpret_cast<const char*>(record.data() + 19),
                     strnlen(reinterpret_cast<const char*>(record.data() + 19), 6));
}

// The folder whose "logerros" holds kxaux32's logs, where the library's
// trace lines go: kxaux32 names its log folder once a process, at the first
// line, so every test of the program shares this one.
inline const kx::testing::TempFolder& traceLogs() {
  static const kx::testing::TempFolder logs;
  static const bool set = KXAUX_SetPath(PATH_STATE, logs.windows().c_str()) != nullptr;
  (void)set;
  return logs;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DBASE_Conecta(&db_, folder_.windows().c_str()), DB_OK); }
  void TearDown() override { DBASE_Desconecta(db_); }

  void createProducts(const char* name = "produtos") {
    std::vector<CAMPO> fields = productFields();
    ESTRUTURA s{static_cast<std::uint16_t>(fields.size()), fields.data()};
    ASSERT_EQ(DBASE_Cria(db_, name, &s, 0x02 | DB_COMPARTILHADO), DB_OK);
  }
  int insert(const Product& p) {
    std::vector<std::uint8_t> record = productRecord(p);
    return DBASE_Insere(db_, record.data());
  }

  kx::testing::TempFolder folder_;
  CONEXAO db_ = 0;
};

}  // namespace kx::kxdb::test
