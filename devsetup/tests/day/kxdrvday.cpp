// kxdrvday.dll: the installer's driver manager for the day at the checkout.
// The day's program must not link kxaux32 (its modules bind the copy in the
// checkout folder), so it loads that copy first and then this library, which
// binds the same one: the manager then works on the checkout folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "kx/devsetup/driver_ops.h"
#include "kx/driverproc.h"
#include "kx/kxaux/profile.h"
#include "kx/storeaccess/wrappers.h"

// Does what the installer's "Alterar" and "Ok" do for the first driver that
// kxdrv.inf offers for the class: 1 installed, 0 none offered, -1 the change
// failed. `report` gets the driver's description and module file.
extern "C" KX_EXPORT std::int32_t KxDayInstallFirstDriver(const char* classKey, char* report,
                                                          std::int32_t size) {
  if (classKey == nullptr || report == nullptr || size <= 0) return -1;
  report[0] = '\0';
  char program[256] = {};
  KXAUX_GetPath(PATH_PROGRAM, program);
  kx::devsetup::DriverEntry entry;
  for (std::uint32_t n = 0; kx::devsetup::LeEntradaInf(n, classKey, &entry); ++n) {
    if (entry.moduleFile.empty()) continue;
    if (!FileExists((std::string(program) + entry.moduleFile).c_str())) continue;
    std::snprintf(report, static_cast<std::size_t>(size), "%s (%s)", entry.description.c_str(),
                  entry.moduleFile.c_str());
    return kx::devsetup::AlteraDriver(classKey, n, nullptr) != 0 ? 1 : -1;
  }
  return 0;
}
