/*
 * Prepares the rows and texts the installer's windows show, from the class table, the setup values
 * and kxdrv.inf. InstallerClasses keeps a copy of each class's status, so a change made through
 * AlteraDriver appears only after reread. offeredDrivers keeps nothing and reads the list anew on
 * each call.
 */
#include "kx/devsetup/installer_screen.h"

#include "kx/devsetup/driver_ops.h"
#include "kx/kxaux/profile.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::devsetup {

InstallerClasses::InstallerClasses() {
  states_.reserve(DeviceClassTable.size());
  for (std::size_t row = 0; row < DeviceClassTable.size(); ++row) {
    // The row must exist before reread, which writes into states_[row].
    states_.push_back(ClassState{DeviceClassTable[row], {}, {}, false});
    reread(row);
  }
}

void InstallerClasses::reread(std::size_t row) {
  ClassState& state = states_[row];
  DriverStatus status;
  state.installed = LeStatusDriver(state.deviceClass.key, &status, StatusMode::kRead);
  state.description = status.description;
  state.moduleFile = status.moduleFile;
}

// The reread shows what is left after the removal. The row is not checked here, so callers must
// pass one that contains accepts.
void InstallerClasses::uninstall(std::size_t row) {
  RemoveDriver(states_[row].deviceClass.key);
  reread(row);
}

std::string uninstallQuestion(const ClassState& state) {
  return "Confirma a Desativação do Controlador \"" + state.description + "\" ?";
}

// In a window label the & marks the next letter as the access key.
std::string offeredDriversTitle(const DeviceClass& deviceClass) {
  return std::string("&Controladores Disponíveis para ") + deviceClass.title;
}

std::vector<OfferedDriver> offeredDrivers(const DeviceClass& deviceClass) {
  std::vector<OfferedDriver> offered;
  char program[256] = {};
  KXAUX_GetPath(PATH_PROGRAM, program);
  DriverEntry entry;
  for (std::uint32_t n = 0; LeEntradaInf(n, deviceClass.key, &entry); ++n) {
    if (entry.moduleFile.empty()) continue;  // a name that does not fit names no file
    const std::string path = std::string(program) + entry.moduleFile;
    if (FileExists(path.c_str())) {
      // Keeps the entry number, since skipped entries make it differ from the row: if only entry 0
      // lacks its file, the first row offered holds entry 1, the number AlteraDriver needs.
      offered.push_back(OfferedDriver{entry.description, static_cast<std::int32_t>(n)});
    }
  }
  return offered;
}

}  // namespace kx::devsetup
