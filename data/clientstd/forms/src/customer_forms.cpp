/*
 * Describes the fields of the customer and statement tables and builds the names and keys under
 * which a customer's entries are stored. The two structures hand out pointers to arrays kept here
 * for the whole run. tableName picks the file from the customer code and entryKey places an entry
 * within it; both take a code text that may lack a NUL.
 */
#include "kx/data/customer_forms.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kx::data {
namespace {

// The zeroed field and the copy of one byte less than its room keep the name terminated; a longer
// name is cut.
CAMPO field(const char* name, std::uint16_t type, std::uint16_t length,
            std::uint16_t decimals = 0) {
  CAMPO f{};
  std::strncpy(f.nome, name, sizeof f.nome - 1);
  f.tipo = type;
  f.tamanho = length;
  f.decimais = decimals;
  return f;
}

// The order must follow the enum in the header, whose values number these fields. The stored
// widths add up to kRecordLength, 314, with LIMITE taking the 8 bytes of a double and not its
// stated 10.
std::array<CAMPO, customer::kFields> customerFields = {
    field("X", TC_INT8, 1),
    field("CODIGO", TC_NUMERICO, 9),
    field("NOME", TC_TEXTO, 36),
    field("CPFCGC", TC_NUMERICO, 15),
    field("INSCRICAO", TC_TEXTO, 17),
    field("ENDERECO", TC_TEXTO, 41),
    field("CIDADE", TC_TEXTO, 21),
    field("UF", TC_TEXTO, 3),
    field("BAIRRO", TC_TEXTO, 21),
    field("CEP", TC_TEXTO, 10),
    field("TELEFONES", TC_TEXTO, 36),
    field("FAX", TC_TEXTO, 36),
    field("OBS", TC_INT32, 4),
    field("LISTAN", TC_FLAG, 1),
    field("ANIVERS", TC_TEXTO, 15),
    field("INCLUIDO", TC_TEXTO, 15),
    field("LIMITE", TC_DOUBLE, 10, 2),
    field("CONVENIO", TC_INT16, 2),
    field("MATRICULA", TC_NUMERICO, 14),
    field("SENHA", TC_TEXTO, 9),
};

// Same rule as above: 1 + 14 + 2 + 4 + 8 + 8 + 15 + 4 + 8 = 64, integers and doubles counted by
// their binary size.
std::array<CAMPO, statement::kFields> statementFields = {
    field("X", TC_INT8, 1),
    field("CODIGO", TC_TEXTO, 14),
    field("OPERACAO", TC_INT16, 2),
    field("CONTOP", TC_INT32, 9),
    field("SALDO", TC_DOUBLE, 10, 2),
    field("VALOR", TC_DOUBLE, 10, 2),
    field("DATAHORA", TC_TEXTO, 15),
    field("CUPOM", TC_INT32, 8),
    field("OPERADOR", TC_NUMERICO, 8),
};

}  // namespace

ESTRUTURA customer::structure() {
  return {static_cast<std::uint16_t>(customerFields.size()), customerFields.data()};
}

ESTRUTURA statement::structure() {
  return {static_cast<std::uint16_t>(statementFields.size()), statementFields.data()};
}

bool statement::tableName(const char* customerCode, char (&name)[13]) {
  // Emptied first, so a refused code leaves "" and not an old name. "42" gives "00000042.ext",
  // which with its NUL fills the 13 bytes.
  name[0] = '\0';
  if (customerCode == nullptr) return false;
  char code[kKeyDigits + 1] = {};
  std::memcpy(code, customerCode, strnlen(customerCode, kKeyDigits));
  const unsigned long number = std::strtoul(code, nullptr, 10);
  // More than 8 digits would not fit the name: such a code has no statement.
  if (number > 99999999ul) return false;
  std::snprintf(name, sizeof name, "%08lu.ext", number);
  return true;
}

bool statement::entryKey(const char* customerCode, std::uint32_t entry, char (&key)[14]) {
  const char* code = customerCode != nullptr ? customerCode : "";
  std::size_t length = strnlen(code, kKeyDigits);
  while (length > 0 && (*code == '0' || *code == ' ')) {
    ++code;
    --length;
  }
  // The first 8 characters are kept, not the last. Code "0042" with entry 3 gives "0000004200003".
  if (length > 8) length = 8;
  char text[9] = "00000000";
  std::memcpy(text + 8 - length, code, length);
  if (entry >= kMaxEntries) {
    key[0] = '\0';
    return false;
  }
  std::snprintf(key, sizeof key, "%s%05lu", text, static_cast<unsigned long>(entry));
  return true;
}

}  // namespace kx::data
