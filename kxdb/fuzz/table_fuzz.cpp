// Any bytes as a table file: opening, reading and walking it answers codes.
#include <cstdint>
#include <vector>

#include "fuzz_folder.h"
#include "kx/kxdb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kx::kxdb::fuzz;
  writeFile("t.dat", data, size);
  CONEXAO c = 0;
  if (DBASE_Conecta(&c, folder().windows().c_str()) != DB_OK) return 0;
  if (DBASE_Abre(c, "t", 0x02) == DB_OK) {
    std::vector<std::uint8_t> record(65536);
    std::int32_t count = DBASE_NRegistros(c);
    for (int r = DBASE_Primeiro(c, record.data()); r == DB_OK || r == DB_REGISTRO_EXCLUIDO;
         r = DBASE_Proximo(c, record.data())) {
      if (--count < -1) break;
    }
    std::vector<std::uint8_t> structure(sizeof(ESTRUTURA) + 21 * 65536);
    DBASE_LeEstrutura(c, reinterpret_cast<ESTRUTURA*>(structure.data()), nullptr);
    // An index on each of the first fields, built from the records.
    for (int f = 1; f < 4; ++f)
      DBASE_AssociaIndiceId(c, ("i" + std::to_string(f)).c_str(), f, 0x20000);
    DBASE_Indexa(c, nullptr, nullptr);
  }
  DBASE_Desconecta(c);
  return 0;
}
