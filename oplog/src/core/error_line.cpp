#include "error_line.h"

#include "kx/kxaux/logs.h"

namespace kx::oplog {

void logInvalidRecord(const char* tag, const REGDATA& date, std::uint32_t position) {
  KXAUX_PRINTFERRO(tag, "Erro na Validacao do registro. Data: %02u/%02u/%04u. Posicao Registro=%lu",
                   static_cast<unsigned>(date.day), static_cast<unsigned>(date.month),
                   static_cast<unsigned>(date.year), static_cast<unsigned long>(position));
}

}  // namespace kx::oplog
