// Any bytes as a table file: opening, reading and walking it answers codes.
// A table that opens must describe its records truthfully: reads fill
// exactly the record that the structure reported (the buffer is that size,
// so a longer copy is caught), and a walk ends within the record count.
//
// The first byte is the fuzzer's own: with bit 0 set, the checksum is made
// right for the bytes that follow, so changes to the header's fields (the
// record length above all) reach the checks behind the checksum.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "kx/kxdb.h"

namespace {

[[noreturn]] void wrongAnswer(const char* what, long got) {
  std::fprintf(stderr, "kxdb oracle: %s (%ld)\n", what, got);
  std::abort();
}

// The stored width of a field, by its type.
std::size_t widthOf(const CAMPO& f) {
  switch (f.tipo) {
    case TC_INT8:
    case TC_FLAG:
      return 1;
    case TC_INT16:
    case TC_UINT16:
      return 2;
    case TC_INT32:
    case TC_LONG:
    case TC_FLOAT:
      return 4;
    case TC_DOUBLE:
      return 8;
    case TC_DATA:
    case TC_HORA:
      return 6;
    default:
      return f.tamanho;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kx::kxdb::fuzz;
  if (size < 1) return 0;
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) != 0 && file.size() >= 54) {
    // The XOR of the header (the checksum word taken as 98), the field count
    // and the descriptors present.
    const std::size_t count = static_cast<std::uint8_t>(file[52]) |
                              (static_cast<std::size_t>(static_cast<std::uint8_t>(file[53])) << 8);
    const std::size_t end = std::min(file.size(), 54 + 21 * count);
    std::uint8_t sum = 98;
    for (std::size_t i = 0; i < end; ++i) {
      if (i != 40 && i != 41) sum ^= static_cast<std::uint8_t>(file[i]);
    }
    file[40] = static_cast<char>(sum);
    file[41] = 0;
  }
  folder().write("t.dat", file);
  CONEXAO c = 0;
  if (DBASE_Conecta(&c, folder().windows().c_str()) != DB_OK) return 0;
  if (DBASE_Abre(c, "t", 0x02) == DB_OK) {
    std::int32_t bytes = 0;
    DBASE_LeEstrutura(c, nullptr, &bytes);
    std::vector<std::uint8_t> structure(sizeof(ESTRUTURA) + static_cast<std::size_t>(bytes));
    auto* s = reinterpret_cast<ESTRUTURA*>(structure.data());
    DBASE_LeEstrutura(c, s, nullptr);
    std::size_t length = 0;
    for (std::size_t i = 0; i < s->nCampos; ++i) length += widthOf(s->campos[i]);
    // Exactly one record as the structure describes it.
    std::vector<std::uint8_t> record(length);
    const std::int32_t count = DBASE_NRegistros(c);
    std::int32_t steps = 0;
    for (int r = DBASE_Primeiro(c, record.data()); r == DB_OK || r == DB_REGISTRO_EXCLUIDO;
         r = DBASE_Proximo(c, record.data())) {
      if (++steps > count) wrongAnswer("a walk by record number went past the count", steps);
    }
    // An index on each of the first fields, built from the records, then
    // walked in its order.
    for (int f = 1; f < 4; ++f)
      DBASE_AssociaIndiceId(c, ("i" + std::to_string(f)).c_str(), f, 0x20000);
    DBASE_Indexa(c, nullptr, nullptr);
    for (int f = 1; f < 4; ++f) {
      if (DBASE_IndiceAtualId(c, f) != DB_OK) continue;
      steps = 0;
      for (int r = DBASE_Primeiro(c, record.data()); r == DB_OK;
           r = DBASE_Proximo(c, record.data())) {
        if (++steps > count) wrongAnswer("a walk by an index went past the count", steps);
      }
    }
  }
  DBASE_Desconecta(c);
  return 0;
}
