/*
 * Describes the table files' records as static arrays of fields and hands them out as ESTRUTURA
 * values that point into those arrays, so callers share the arrays and must not free them. A
 * field's place in its array is its number in the header's enum, so the two must change together.
 * The two password functions work in place and undo each other through one table of steps.
 */
#include "kx/data/dbf_forms.h"

#include <array>
#include <cstring>

namespace kx::data::dbf {
namespace {

// The zeroed structure and the copy of one byte less than its size keep the name terminated; a
// longer name is cut.
CAMPO field(const char* name, std::uint16_t type, std::uint16_t length,
            std::uint16_t decimals = 0) {
  CAMPO f{};
  std::strncpy(f.nome, name, sizeof f.nome - 1);
  f.tipo = type;
  f.tamanho = length;
  f.decimais = decimals;
  return f;
}

template <std::size_t N>
ESTRUTURA structureOf(std::array<CAMPO, N>& fields) {
  return {static_cast<std::uint16_t>(N), fields.data()};
}

// Leaving out a field still compiles and leaves a zeroed one at the end. The record length of 118
// counts 8 bytes for each TC_DOUBLE, whatever its length here.
std::array<CAMPO, product::kFields> productFields = {
    field("X", TC_INT8, 1),
    field("CODIGO", TC_NUMERICO, 9),
    field("EAN", TC_NUMERICO, 14),
    field("DESCR", TC_TEXTO, 41),
    field("PRECO", TC_DOUBLE, 10, 2),
    field("EMINIMO", TC_DOUBLE, 10, 2),
    field("DESCONTO", TC_DOUBLE, 4, 2),
    field("DEPTO", TC_INT16, 2),
    field("UNIDADE", TC_TEXTO, 3),
    field("EMBALAGEM", TC_TEXTO, 9),
    field("SITTRIB", TC_INT8, 1),
    field("PROMOCAO", TC_DOUBLE, 10, 2),
    field("USAPESO", TC_FLAG, 1),
    field("TEMDESC", TC_FLAG, 1),
    field("DABAIXA", TC_FLAG, 1),
    field("LISTA", TC_FLAG, 1),
    field("PEDEPRECO", TC_FLAG, 1),
    field("PEDEVEND", TC_FLAG, 1),
};

std::array<CAMPO, prices::kFields> makePriceFields() {
  std::array<CAMPO, prices::kFields> fields{};
  fields[0] = field("X", TC_INT8, 1);
  fields[1] = field("CODIGO", TC_TEXTO, 9);
  const char* suffixes = "123456789ABCDEFGHIJK";
  // The names run from PRECO1 to PRECO9 and on from PRECOA to PRECOK, so i = 9 gives PRECOA in
  // field 11.
  for (int i = 0; i < 20; ++i) {
    char name[8] = "PRECO";
    name[5] = suffixes[i];
    name[6] = '\0';
    fields[prices::PRECO1 + i] = field(name, TC_DOUBLE, 10, 2);
  }
  return fields;
}
std::array<CAMPO, prices::kFields> priceFields = makePriceFields();

std::array<CAMPO, extension::kFields> extensionFields = {
    field("X", TC_INT8, 1),        field("CODIGO", TC_TEXTO, 9), field("GENERIC", TC_TEXTO, 9),
    field("GRUPO", TC_INT16, 2),   field("INATIVO", TC_FLAG, 1), field("LABO", TC_TEXTO, 21),
    field("RESERV", TC_TEXTO, 21),
};

std::array<CAMPO, user::kFields> userFields = {
    field("X", TC_INT8, 1),      field("CODIGO", TC_NUMERICO, 17), field("NOME", TC_TEXTO, 41),
    field("SENHA", TC_TEXTO, 9), field("TIPO", TC_INT16, 2),       field("ATIVO", TC_FLAG, 1),
    field("ATR1", TC_INT32, 10), field("ATR2", TC_INT32, 10),      field("ATR3", TC_INT32, 10),
};

std::array<CAMPO, seller::kFields> sellerFields = {
    field("X", TC_INT8, 1), field("CODIGO", TC_NUMERICO, 17), field("NOME", TC_TEXTO, 41)};

// Changing a step would make passwords already stored unreadable.
constexpr std::uint8_t kSteps[user::kPasswordSize] = {0x5B, 0x17, 0xC3, 0x2E, 0x91,
                                                      0x64, 0xAD, 0x38, 0x72};

}  // namespace

ESTRUTURA productStructure() { return structureOf(productFields); }
ESTRUTURA pricesStructure() { return structureOf(priceFields); }
ESTRUTURA extensionStructure() { return structureOf(extensionFields); }
ESTRUTURA userStructure() { return structureOf(userFields); }
ESTRUTURA sellerStructure() { return structureOf(sellerFields); }

void scramblePassword(std::uint8_t* field) {
  for (std::size_t i = 0; i < user::kPasswordSize && field[i] != 0; ++i) {
    // Working from 0 to 254 and adding 1 avoids NUL: with the first step, 91, byte 200 gives 290 %
    // 255 + 1 = 36.
    field[i] = static_cast<std::uint8_t>((field[i] - 1 + kSteps[i]) % 255 + 1);
  }
}

void unscramblePassword(std::uint8_t* field) {
  for (std::size_t i = 0; i < user::kPasswordSize && field[i] != 0; ++i) {
    // Adding 255 keeps the difference from going negative: 36 gives (35 + 255 - 91) % 255 + 1 =
    // 200.
    field[i] = static_cast<std::uint8_t>((field[i] - 1 + 255 - kSteps[i]) % 255 + 1);
  }
}

}  // namespace kx::data::dbf
