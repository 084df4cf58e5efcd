#include "settings.h"

#include "kx/kxaux/profile.h"
#include "kx/testing/testmod.h"

namespace testmod {

namespace tmod = kx::testing::testmod;

bool readRefuseOpen() {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  return KXAUX_GetProfileNumber(tmod::kSection, tmod::kRefuseOpenKey, 0) == 1;
}

void writeInstalled() {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  KXAUX_WriteProfileString(tmod::kSection, tmod::kInstalledKey, "1");
  KXAUX_ProfFlush();
}

}  // namespace testmod
