// The stored forms of the table files the table-file data module reads:
// their structures, index names and the scrambling of user passwords. The
// module and whoever writes the tables (the tests' builders) share them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxdb.h"

namespace kx::data::dbf {

// Field numbers, and the record lengths their structures give.
namespace product {
enum : std::uint16_t {
  X,
  CODIGO,
  EAN,
  DESCR,
  PRECO,
  EMINIMO,
  DESCONTO,
  DEPTO,
  UNIDADE,
  EMBALAGEM,
  SITTRIB,
  PROMOCAO,
  USAPESO,
  TEMDESC,
  DABAIXA,
  LISTA,
  PEDEPRECO,
  PEDEVEND,
  kFields
};
inline constexpr std::int32_t kRecordLength = 118;
}  // namespace product

namespace prices {
enum : std::uint16_t { X, CODIGO, PRECO1, kFields = PRECO1 + 20 };
inline constexpr std::int32_t kRecordLength = 170;
}  // namespace prices

namespace extension {
enum : std::uint16_t { X, CODIGO, GENERIC, GRUPO, INATIVO, LABO, RESERV, kFields };
inline constexpr std::int32_t kRecordLength = 64;
}  // namespace extension

namespace user {
enum : std::uint16_t { X, CODIGO, NOME, SENHA, TIPO, ATIVO, ATR1, ATR2, ATR3, kFields };
inline constexpr std::int32_t kRecordLength = 83;
inline constexpr std::size_t kPasswordSize = 9;
}  // namespace user

namespace seller {
enum : std::uint16_t { X, CODIGO, NOME, kFields };
inline constexpr std::int32_t kRecordLength = 59;
}  // namespace seller

// pdvcprod, pdvpadic, pdvplex, pdvcusu and pdvcvend.
ESTRUTURA productStructure();
ESTRUTURA pricesStructure();
ESTRUTURA extensionStructure();
ESTRUTURA userStructure();
ESTRUTURA sellerStructure();

inline constexpr const char* kProductTable = "pdvcprod";
inline constexpr const char* kProductByCode = "pdvcp001";
inline constexpr const char* kProductByEan = "pdvcp002";
inline constexpr const char* kProductByDescription = "pdvcp003";
inline constexpr const char* kPricesTable = "pdvpadic";
inline constexpr const char* kExtensionTable = "pdvplex";
inline constexpr const char* kUserTable = "pdvcusu";
inline constexpr const char* kSellerTable = "pdvcvend";
inline constexpr const char* kCustomerFile = "pdvln.txt";

// The stored form of a user's password: its first 9 bytes, up to a NUL,
// each moved by a position-dependent step within 1..255, so no stored byte
// is ever NUL. This keeps a password from being read at a glance in the
// file; it is obfuscation, not protection.
void scramblePassword(std::uint8_t* field);
void unscramblePassword(std::uint8_t* field);

}  // namespace kx::data::dbf
