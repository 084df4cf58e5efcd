#include "kx/data/testing/customer_tables.h"

#include <algorithm>
#include <cstring>

#include "kx/data/customer_forms.h"
#include "kx/data/table_fields.h"
#include "kx/kxdb.h"

namespace kx::data::testing {
namespace {

class Record {
 public:
  Record(ESTRUTURA structure, std::int32_t length)
      : structure_(structure), bytes_(static_cast<std::size_t>(length), 0) {}
  Record& text(std::uint16_t field, const std::string& value) {
    const std::size_t width = fieldWidth(structure_.campos[field]);
    std::memcpy(at(field), value.data(), std::min(value.size(), width - 1));
    return *this;
  }
  template <typename T>
  Record& value(std::uint16_t field, T v) {
    std::memcpy(at(field), &v, sizeof v);
    return *this;
  }
  std::uint8_t* at(std::uint16_t field) { return bytes_.data() + fieldOffset(structure_, field); }
  std::uint8_t* data() { return bytes_.data(); }

 private:
  ESTRUTURA structure_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

int writeCustomers(const std::string& folder, const std::vector<Customer>& customers) {
  using namespace customer;
  CONEXAO c = 0;
  int result = DBASE_Conecta(&c, folder.c_str());
  if (result != DB_OK) return result;
  ESTRUTURA s = structure();
  result = DBASE_Cria(c, kTable, &s, DB_LEITURA_ESCRITA | DB_COMPARTILHADO);
  if (result == DB_OK) result = DBASE_AssociaIndiceId(c, kByCode, CODIGO, DB_CRIA_INDICE);
  if (result == DB_OK) result = DBASE_AssociaIndiceId(c, kByDocument, CPFCGC, DB_CRIA_INDICE);
  if (result == DB_OK)
    result = DBASE_AssociaIndiceId(c, kByName, NOME, DB_CRIA_INDICE | DB_DUPLICADAS);
  for (const Customer& item : customers) {
    if (result != DB_OK) break;
    Record r(s, kRecordLength);
    r.text(CODIGO, item.code).text(NOME, item.name).text(CPFCGC, item.document);
    r.text(MATRICULA, item.registration).text(CIDADE, item.city);
    r.value(LIMITE, item.limit).value(CONVENIO, item.agreement).value(LISTAN, item.listed);
    result = DBASE_Insere(c, r.data());
  }
  if (result == DB_OK) result = DBASE_Fecha(c);
  DBASE_Desconecta(c);
  return result;
}

int writeStatement(const std::string& folder, const std::string& customerCode,
                   const std::vector<StatementEntry>& entries) {
  using namespace statement;
  using customer::kStatementFolderName;
  char name[13];
  if (!tableName(customerCode.c_str(), name)) return DB_ERRO;
  CONEXAO c = 0;
  int result = DBASE_Conecta(&c, (folder + kStatementFolderName).c_str());
  if (result != DB_OK) return result;
  ESTRUTURA s = structure();
  result = DBASE_Cria(c, name, &s, DB_LEITURA_ESCRITA | DB_COMPARTILHADO);
  std::uint32_t number = 0;
  for (const StatementEntry& e : entries) {
    if (result != DB_OK) break;
    char key[14];
    entryKey(customerCode.c_str(), number++, key);
    Record r(s, kRecordLength);
    r.text(CODIGO, key).value(OPERACAO, e.operation).value(SALDO, e.balance);
    r.value(VALOR, e.value).text(DATAHORA, e.dateTime).value(CUPOM, e.coupon);
    r.text(OPERADOR, e.operatorCode);
    result = DBASE_Insere(c, r.data());
    if (result == DB_OK && e.deleted) result = DBASE_Exclui(c);
  }
  if (result == DB_OK) result = DBASE_Fecha(c);
  DBASE_Desconecta(c);
  return result;
}

}  // namespace kx::data::testing
