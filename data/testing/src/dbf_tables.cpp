#include "kx/data/testing/dbf_tables.h"

#include <cstring>

#include "kx/data/dbf_forms.h"
#include "kx/data/table_fields.h"
#include "kx/kxdb.h"

namespace kx::data::testing {
namespace {

// A record of `structure` built field by field.
class RecordBuilder {
 public:
  RecordBuilder(ESTRUTURA structure, std::int32_t length)
      : structure_(structure), bytes_(static_cast<std::size_t>(length), 0) {}
  RecordBuilder& text(std::uint16_t field, const std::string& value) {
    const std::size_t width = fieldWidth(structure_.campos[field]);
    std::memcpy(at(field), value.data(), std::min(value.size(), width - 1));
    return *this;
  }
  template <typename T>
  RecordBuilder& value(std::uint16_t field, T v) {
    std::memcpy(at(field), &v, sizeof v);
    return *this;
  }
  std::uint8_t* at(std::uint16_t field) { return bytes_.data() + fieldOffset(structure_, field); }
  std::uint8_t* data() { return bytes_.data(); }

 private:
  ESTRUTURA structure_;
  std::vector<std::uint8_t> bytes_;
};

struct Index {
  const char* name;
  std::int32_t field;
  bool duplicates;
};

// Creates `table` with its indexes and inserts every record `make` gives.
template <typename Item, typename Make>
int writeTable(const std::string& folder, const char* table, ESTRUTURA structure,
               std::vector<Index> indexes, const std::vector<Item>& items, Make make) {
  CONEXAO c = 0;
  int result = DBASE_Conecta(&c, folder.c_str());
  if (result != DB_OK) return result;
  result = DBASE_Cria(c, table, &structure, 0x02 | DB_COMPARTILHADO);
  for (const Index& index : indexes) {
    if (result != DB_OK) break;
    result = DBASE_AssociaIndiceId(c, index.name, index.field,
                                   DB_CRIA_INDICE | (index.duplicates ? DB_DUPLICADAS : 0));
  }
  for (const Item& item : items) {
    if (result != DB_OK) break;
    RecordBuilder record = make(item);
    result = DBASE_Insere(c, record.data());
  }
  if (result == DB_OK) result = DBASE_Fecha(c);
  DBASE_Desconecta(c);
  return result;
}

}  // namespace

int writeDbfProducts(const std::string& folder, const std::vector<DbfProduct>& products) {
  using namespace dbf::product;
  int result = writeTable(
      folder, dbf::kProductTable, dbf::productStructure(),
      {{dbf::kProductByCode, CODIGO, false},
       {dbf::kProductByEan, EAN, false},
       {dbf::kProductByDescription, DESCR, true}},
      products, [](const DbfProduct& p) {
        RecordBuilder r(dbf::productStructure(), kRecordLength);
        r.text(CODIGO, p.code).text(EAN, p.ean).text(DESCR, p.description).text(UNIDADE, p.unit);
        r.value(PRECO, p.price).value(EMINIMO, p.minimum).value(DESCONTO, p.discount);
        r.value(DEPTO, p.department).value(SITTRIB, p.tax).value(USAPESO, p.weighed);
        r.value(PEDEVEND, p.asksSeller).value(TEMDESC, p.hasDiscount);
        r.value(PEDEPRECO, p.asksPrice).value(DABAIXA, p.lowers);
        return r;
      });
  if (result != DB_OK) return result;
  std::vector<DbfProduct> priced, extended;
  for (const DbfProduct& p : products) {
    if (!p.prices.empty()) priced.push_back(p);
    if (p.extended) extended.push_back(p);
  }
  result = writeTable(folder, dbf::kPricesTable, dbf::pricesStructure(),
                      {{dbf::kPricesTable, dbf::prices::CODIGO, false}}, priced,
                      [](const DbfProduct& p) {
                        RecordBuilder r(dbf::pricesStructure(), dbf::prices::kRecordLength);
                        r.text(dbf::prices::CODIGO, p.code);
                        for (std::size_t i = 0; i < p.prices.size() && i < 20; ++i) {
                          r.value(static_cast<std::uint16_t>(dbf::prices::PRECO1 + i), p.prices[i]);
                        }
                        return r;
                      });
  if (result != DB_OK) return result;
  return writeTable(folder, dbf::kExtensionTable, dbf::extensionStructure(),
                    {{dbf::kExtensionTable, dbf::extension::CODIGO, false}}, extended,
                    [](const DbfProduct& p) {
                      namespace ex = dbf::extension;
                      RecordBuilder r(dbf::extensionStructure(), ex::kRecordLength);
                      r.text(ex::CODIGO, p.code).text(ex::GENERIC, p.generic);
                      r.text(ex::LABO, p.labo).text(ex::RESERV, p.reserv);
                      r.value(ex::INATIVO, p.inactive);
                      return r;
                    });
}

int writeDbfUsers(const std::string& folder, const std::vector<DbfUser>& users) {
  using namespace dbf::user;
  return writeTable(folder, dbf::kUserTable, dbf::userStructure(),
                    {{dbf::kUserTable, CODIGO, false}}, users, [](const DbfUser& u) {
                      RecordBuilder r(dbf::userStructure(), kRecordLength);
                      r.text(CODIGO, u.code).text(NOME, u.name);
                      // A password fills all 9 bytes when it has 9 characters.
                      std::memcpy(r.at(SENHA), u.password.data(),
                                  std::min(u.password.size(), kPasswordSize));
                      dbf::scramblePassword(r.at(SENHA));
                      r.value(TIPO, u.type).value(ATIVO, u.active);
                      r.value(ATR1, u.attributes[0]).value(ATR2, u.attributes[1]);
                      r.value(ATR3, u.attributes[2]);
                      return r;
                    });
}

int writeDbfSellers(const std::string& folder, const std::vector<DbfSeller>& sellers) {
  using namespace dbf::seller;
  return writeTable(folder, dbf::kSellerTable, dbf::sellerStructure(),
                    {{dbf::kSellerTable, CODIGO, false}}, sellers, [](const DbfSeller& s) {
                      RecordBuilder r(dbf::sellerStructure(), kRecordLength);
                      r.text(CODIGO, s.code).text(NOME, s.name);
                      return r;
                    });
}

std::string customerLine(const std::string& code, bool blocked, const std::string& tail) {
  const std::string cut = code.substr(0, 16);
  std::string line = std::string(16 - cut.size(), '0') + cut + "00";
  if (blocked) line[0] = '@';
  return line + tail + "\r\n";
}

}  // namespace kx::data::testing
