// Any sequence of export calls on a small table with two indexes: every
// call answers a code, and the table and indexes stay readable.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_folder.h"
#include "kx/kxdb.h"

namespace {

CAMPO field(const char* name, std::uint16_t type, std::uint16_t length) {
  CAMPO f{};
  std::strncpy(f.nome, name, sizeof f.nome - 1);
  f.tipo = type;
  f.tamanho = length;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kx::kxdb::fuzz;
  CONEXAO c = 0;
  if (DBASE_Conecta(&c, folder().windows().c_str()) != DB_OK) return 0;
  CAMPO fields[] = {field("X", TC_INT8, 1), field("COD", TC_TEXTO, 6), field("NUM", TC_NUMERICO, 4),
                    field("VAL", TC_INT16, 2)};
  ESTRUTURA s{4, fields};
  DBASE_Cria(c, "t", &s, 0x02);
  DBASE_AssociaIndiceId(c, "cod", 1, 0x20000);
  DBASE_AssociaIndiceId(c, "num", 2, 0x20000 | 0x10000);
  std::uint8_t record[13];
  POSICAO position{};
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    const std::uint8_t op = data[at] % 16;
    char key[7] = {static_cast<char>('A' + data[at + 1] % 8),
                   static_cast<char>('0' + data[at + 2] % 4), 0};
    std::memset(record, 0, sizeof record);
    std::memcpy(record + 1, key, 2);
    record[7] = static_cast<std::uint8_t>('0' + data[at + 2] % 10);
    record[8] = data[at + 3] % 3 == 0 ? 'x' : static_cast<std::uint8_t>('0' + data[at + 3] % 10);
    record[11] = data[at + 3];
    switch (op) {
      case 0:
      case 1:
      case 2:
        DBASE_Insere(c, record);
        break;
      case 3:
        DBASE_Grava(c, record);
        break;
      case 4:
        DBASE_Exclui(c);
        break;
      case 5:
        DBASE_Le(c, key, record);
        break;
      case 6:
        DBASE_Localiza(c, key, record);
        break;
      case 7:
        DBASE_Primeiro(c, record);
        break;
      case 8:
        DBASE_Proximo(c, record);
        break;
      case 9:
        DBASE_Anterior(c, record);
        break;
      case 10:
        DBASE_Ultimo(c, record);
        break;
      case 11:
        DBASE_IndiceAtualId(c, static_cast<std::int32_t>(data[at + 1] % 4) - 1);
        break;
      case 12:
        DBASE_Flush(c);
        break;
      case 13:
        DBASE_Posiciona(c, &position, (data[at + 1] & 1) != 0 ? record : nullptr);
        break;
      case 14:
        DBASE_ProtegeAreaReg(c, data[at + 1] % 16, data[at + 2] % 16);
        break;
      default:
        DBASE_Existe(c, key);
        break;
    }
  }
  DBASE_Fecha(c);
  DBASE_Desconecta(c);
  return 0;
}
