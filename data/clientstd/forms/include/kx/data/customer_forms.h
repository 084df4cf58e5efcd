// The stored forms of the customer table and of the per-customer statements:
// their structures and index names, shared by the customer module and by
// whoever writes those tables (the tests' builders).
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxdb.h"

namespace kx::data::customer {

inline constexpr const char* kTable = "PDVCNCLI";
inline constexpr const char* kByCode = "PDVCNC01";
inline constexpr const char* kByDocument = "PDVCNC02";
inline constexpr const char* kByName = "PDVCNC03";
// The statements' folder under the store's data folder.
inline constexpr const char* kStatementFolder = "extrato";
inline constexpr const char* kStatementFolderName = "extrato\\";

enum : std::uint16_t {
  X,
  CODIGO,
  NOME,
  CPFCGC,
  INSCRICAO,
  ENDERECO,
  CIDADE,
  UF,
  BAIRRO,
  CEP,
  TELEFONES,
  FAX,
  OBS,
  LISTAN,
  ANIVERS,
  INCLUIDO,
  LIMITE,
  CONVENIO,
  MATRICULA,
  SENHA,
  kFields
};
inline constexpr std::int32_t kRecordLength = 314;

ESTRUTURA structure();

}  // namespace kx::data::customer

namespace kx::data::statement {

enum : std::uint16_t {
  X,
  CODIGO,
  OPERACAO,
  CONTOP,
  SALDO,
  VALOR,
  DATAHORA,
  CUPOM,
  OPERADOR,
  kFields
};
inline constexpr std::int32_t kRecordLength = 64;
// A customer code text is read up to this many characters (the request's
// key field, which may come without a NUL).
inline constexpr std::size_t kKeyDigits = 85;
// Entry numbers take five digits in the entry key.
inline constexpr std::uint32_t kMaxEntries = 100000;

ESTRUTURA structure();
// "%08lu.ext" of the customer code text read as a number; false when the
// text is no customer code.
bool tableName(const char* customerCode, char (&name)[13]);
// The entry key: the customer code right-aligned in 8 '0' characters (its
// leading '0' characters and blanks dropped, at most 8 kept), then the
// entry number as "%05lu". 13 characters and a NUL; false for an entry
// number past five digits.
bool entryKey(const char* customerCode, std::uint32_t entry, char (&key)[14]);

}  // namespace kx::data::statement
