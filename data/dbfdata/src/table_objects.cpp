/*
 * Describes each table to the shared table object and turns its raw record bytes into the
 * front-end's structures. Each constructor hands the base a pointer to its own record_ buffer with
 * the field structure and the indexes; DepoisLer then completes or converts what was read, and
 * Exporta copies field by field into a zeroed output record. A product also drives two side
 * tables, looked up by its code after each read, so Exporta depends on the state DepoisLer left
 * behind.
 */
#include "table_objects.h"

#include <cstdlib>
#include <cstring>

#include "kx/data/records.h"

namespace kx::data {
namespace {

// Reads a field's bytes into a value of the record's type.
template <typename T>
T fieldValue(const std::uint8_t* record, const ESTRUTURA& s, std::uint16_t n) {
  T value{};
  std::memcpy(&value, record + fieldOffset(s, n), sizeof value);
  return value;
}

const char* fieldText(const std::uint8_t* record, const ESTRUTURA& s, std::uint16_t n) {
  return reinterpret_cast<const char*>(record + fieldOffset(s, n));
}

// Copies a text field of `width` bytes into `size` bytes: up to its NUL, never
// past either.
void copyField(char* out, std::size_t size, const std::uint8_t* record, const ESTRUTURA& s,
               std::uint16_t n) {
  const std::size_t width = fieldWidth(s.campos[n]);
  const char* text = fieldText(record, s, n);
  // Text that fills the destination gets no NUL: nine characters going into 8 bytes leave eight
  // and no terminator. Shorter text ends properly only because callers zero the output first.
  const std::size_t length = strnlen(text, width < size ? width : size);
  std::memcpy(out, text, length);
}

template <typename T>
void put(void* out, std::size_t offset, T value) {
  std::memcpy(static_cast<std::uint8_t*>(out) + offset, &value, sizeof value);
}

// The layout keeps the record pointer, not a copy, so the buffer must live as long as the object.
// Here it is a member of that same object.
DatObjLayout layoutOf(std::uint8_t* record, std::int32_t length, ESTRUTURA structure,
                      const char* table, std::vector<DatObjIndex> indexes) {
  DatObjLayout layout;
  layout.record = record;
  layout.recordLength = length;
  layout.structure = structure;
  layout.tableName = table;
  layout.indexes = std::move(indexes);
  return layout;
}

}  // namespace

// The record buffer is a fixed 256 bytes, so length must not exceed that.
DatPart::DatPart(ESTRUTURA structure, const char* table, const char* index, std::int32_t length)
    : DATOBJ(DatObjAccess::kReadOnly) {
  DefineLayout(layoutOf(record_.data(), length, structure, table, {{index, 1, false}}));
}

DATPLU::DATPLU()
    : DATOBJ(DatObjAccess::kReadOnly),
      prices_(dbf::pricesStructure(), dbf::kPricesTable, dbf::kPricesTable,
              dbf::prices::kRecordLength),
      extension_(dbf::extensionStructure(), dbf::kExtensionTable, dbf::kExtensionTable,
                 dbf::extension::kRecordLength) {
  // The order of the indexes is what callers select by: code first, then EAN, then description.
  DefineLayout(layoutOf(record_.data(), dbf::product::kRecordLength, dbf::productStructure(),
                        dbf::kProductTable,
                        {{dbf::kProductByCode, dbf::product::CODIGO, false},
                         {dbf::kProductByEan, dbf::product::EAN, false},
                         {dbf::kProductByDescription, dbf::product::DESCR, true}}));
}

// Stops at the first failure and returns it; the tables connected before it stay connected until
// Desconecta, which releases all three.
std::int32_t DATPLU::Conecta(const char* directory) {
  std::int32_t result = DATOBJ::Conecta(directory);
  if (result == DB_OK) result = prices_.Conecta(directory);
  if (result == DB_OK) result = extension_.Conecta(directory);
  return result;
}

void DATPLU::Desconecta() {
  DATOBJ::Desconecta();
  prices_.Desconecta();
  extension_.Desconecta();
}

std::int32_t DATPLU::Abre(std::uint32_t flags) {
  const std::int32_t result = DATOBJ::Abre(flags);
  if (result != DB_OK) return result;
  // The two side tables are optional: a product without them exports zeros.
  if (prices_.Abre(flags) == DB_OK) prices_.IndiceAtual(1);
  // As with the prices, the index is selected right after opening, so that the lookups by code in
  // DepoisLer have one to search. A failure here does not change the result, which is the product
  // table's alone.
  if (extension_.Abre(flags) == DB_OK) extension_.IndiceAtual(1);
  return result;
}

void DATPLU::Fecha() {
  DATOBJ::Fecha();
  prices_.Fecha();
  extension_.Fecha();
}

// Joins the side tables to the product just read. It must run after each product read, or Exporta
// would mix one product with another's prices.
void DATPLU::DepoisLer() {
  const ESTRUTURA s = dbf::productStructure();
  const char* code = fieldText(record_.data(), s, dbf::product::CODIGO);
  // One byte more than the nine that are copied, so the key ends in a NUL even when the code fills
  // its field.
  char key[10] = {};
  std::memcpy(key, code, strnlen(code, 9));
  // A closed table or a missing row leaves zeros here, not the prices of the product read before.
  if (!prices_.isOpen() || prices_.Le(key) != DB_OK) prices_.clear();
  extension_.clear();
  hasExtension_ = extension_.isOpen() && extension_.Le(key) == DB_OK;
  // Cleared again because the failed lookup may have touched the buffer.
  if (!hasExtension_) extension_.clear();
}

void DATPLU::Exporta(void* out) {
  // Everything not written below stays zero, which also supplies the terminators copyField does
  // not write.
  std::memset(out, 0, sizeof(REGPLU));
  const ESTRUTURA s = dbf::productStructure();
  const std::uint8_t* r = record_.data();
  using namespace dbf::product;
  auto* bytes = static_cast<std::uint8_t*>(out);
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGPLU, CODIGO)), 8, r, s, CODIGO);
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGPLU, EAN)), 14, r, s, EAN);
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGPLU, DESCR)), 41, r, s, DESCR);
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGPLU, UNIDADE)), 3, r, s, UNIDADE);
  put(out, offsetof(REGPLU, PRECO), fieldValue<double>(r, s, PRECO));
  put(out, offsetof(REGPLU, DESCONTO), fieldValue<double>(r, s, DESCONTO));
  put(out, offsetof(REGPLU, DEPTO),
      static_cast<std::int32_t>(fieldValue<std::int16_t>(r, s, DEPTO)));
  put(out, offsetof(REGPLU, SITTRIB), fieldValue<std::uint8_t>(r, s, SITTRIB));
  put(out, offsetof(REGPLU, USAPESO), fieldValue<std::uint8_t>(r, s, USAPESO));
  put(out, offsetof(REGPLU, PEDEVEND), fieldValue<std::uint8_t>(r, s, PEDEVEND));
  put(out, offsetof(REGPLU, TEMDESC), fieldValue<std::uint8_t>(r, s, TEMDESC));
  put(out, offsetof(REGPLU, PEDEPRECO), fieldValue<std::uint8_t>(r, s, PEDEPRECO));
  put(out, offsetof(REGPLU, DABAIXA), fieldValue<std::uint8_t>(r, s, DABAIXA));
  put(out, offsetof(REGPLU, EMINIMO), fieldValue<double>(r, s, EMINIMO));
  const ESTRUTURA ps = dbf::pricesStructure();
  // Relies on the twenty price fields being numbered consecutively: i = 19 reads field PRECO1 + 19
  // into PRECOS[19].
  for (std::uint16_t i = 0; i < 20; ++i) {
    put(out, offsetof(REGPLU, PRECOS) + i * sizeof(double),
        fieldValue<double>(prices_.data(), ps,
                           static_cast<std::uint16_t>(dbf::prices::PRECO1 + i)));
  }
  // The extension's fields keep the zeros from the memset.
  if (!hasExtension_) return;
  const ESTRUTURA es = dbf::extensionStructure();
  const std::uint8_t* e = extension_.data();
  put(out, offsetof(REGPLU, INATIVO), fieldValue<std::uint8_t>(e, es, dbf::extension::INATIVO));
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGPLU, GENERIC)), 8, e, es,
            dbf::extension::GENERIC);
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGPLU, LABO)), 21, e, es,
            dbf::extension::LABO);
  // 21 characters plus a byte that stays zero, as strtol needs an end. "4321" gives 4321 and text
  // with no leading number gives 0.
  char reserv[22] = {};
  copyField(reserv, 21, e, es, dbf::extension::RESERV);
  put(out, offsetof(REGPLU, RESERV), static_cast<std::int32_t>(std::strtol(reserv, nullptr, 10)));
}

bool DATPLU::Atualiza(const char* secondDirectory) {
  // The product table decides the outcome. If its copy fails the side tables are not refreshed,
  // and once it succeeds their own results are ignored.
  if (!DATOBJ::Atualiza(secondDirectory)) return false;
  prices_.Atualiza(secondDirectory);
  extension_.Atualiza(secondDirectory);
  return true;
}

DATUSU::DATUSU() : DATOBJ(DatObjAccess::kReadOnly) {
  DefineLayout(layoutOf(record_.data(), dbf::user::kRecordLength, dbf::userStructure(),
                        dbf::kUserTable, {{dbf::kUserTable, dbf::user::CODIGO, false}}));
}

// Converts the password in place inside record_, so Exporta can copy it like any other text field.
// It counts on record_ holding freshly read bytes.
void DATUSU::DepoisLer() {
  const ESTRUTURA s = dbf::userStructure();
  dbf::unscramblePassword(record_.data() + fieldOffset(s, dbf::user::SENHA));
}

void DATUSU::Exporta(void* out) {
  std::memset(out, 0, sizeof(REGUSU));
  const ESTRUTURA s = dbf::userStructure();
  const std::uint8_t* r = record_.data();
  auto* bytes = static_cast<std::uint8_t*>(out);
  using namespace dbf::user;
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGUSU, Codigo)), 9, r, s, CODIGO);
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGUSU, Nome)), 41, r, s, NOME);
  // A nine-character password fills the destination completely and has no NUL, so readers must
  // limit themselves to 9 bytes.
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGUSU, Senha)), 9, r, s, SENHA);
  put(out, offsetof(REGUSU, Tipo), static_cast<std::int32_t>(fieldValue<std::int16_t>(r, s, TIPO)));
  put(out, offsetof(REGUSU, Atributos), fieldValue<std::int32_t>(r, s, ATR1));
  // The three 32-bit attribute fields go side by side into one array, hence the steps of 4 bytes.
  put(out, offsetof(REGUSU, Atributos) + 4, fieldValue<std::int32_t>(r, s, ATR2));
  put(out, offsetof(REGUSU, Atributos) + 8, fieldValue<std::int32_t>(r, s, ATR3));
}

DATVEND::DATVEND() : DATOBJ(DatObjAccess::kReadOnly) {
  DefineLayout(layoutOf(record_.data(), dbf::seller::kRecordLength, dbf::sellerStructure(),
                        dbf::kSellerTable, {{dbf::kSellerTable, dbf::seller::CODIGO, false}}));
}

void DATVEND::Exporta(void* out) {
  // Zeroing first gives both texts their terminators when they are shorter than the destination.
  std::memset(out, 0, sizeof(REGVEND));
  const ESTRUTURA s = dbf::sellerStructure();
  auto* bytes = static_cast<std::uint8_t*>(out);
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGVEND, Codigo)), 9, record_.data(), s,
            dbf::seller::CODIGO);
  copyField(reinterpret_cast<char*>(bytes + offsetof(REGVEND, Nome)), 41, record_.data(), s,
            dbf::seller::NOME);
}

}  // namespace kx::data
