#include "settings.h"

#include "kx/kxaux/profile.h"

namespace kx::data {
namespace {

constexpr const char* kSection = "DadosDoTerminal";

}  // namespace

void FlatFilesSettings::load() {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  semCodigoInterno = KXAUX_GetProfileNumber(kSection, "SemCodigoInterno", 0) == 1;
  vericarPlu = KXAUX_GetProfileNumber(kSection, "VericarPlu", 0) == 1;
  usarTPA = KXAUX_GetProfileNumber(kSection, "UsarTPA", 0) == 1;
}

void FlatFilesSettings::save() const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  KXAUX_WriteProfileNumber(kSection, "SemCodigoInterno", semCodigoInterno ? 1 : 0);
  KXAUX_WriteProfileNumber(kSection, "VericarPlu", vericarPlu ? 1 : 0);
  KXAUX_WriteProfileNumber(kSection, "UsarTPA", usarTPA ? 1 : 0);
  KXAUX_ProfFlush();
}

}  // namespace kx::data
