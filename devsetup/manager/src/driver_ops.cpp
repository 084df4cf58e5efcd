/*
 * Installs, removes, configures and replaces the driver of a class by keeping two setup values for
 * it and sending messages through the driver manager. The manager finds a module through its
 * `Drivers` value, so installing writes the values before opening and removing erases them after
 * closing. AlteraDriver chains the others: it reads the list entry, probes the file, removes the
 * old driver, installs the new one and configures it.
 */
#include "kx/devsetup/driver_ops.h"

#include "kx/devsetup/driver_manager.h"
#include "kx/kxaux/profile.h"

namespace kx::devsetup {
namespace {

// The profile calls work on whichever setup file was selected last, and LeEntradaInf selects
// kxdrv.inf, so the operations that use these keys select the main file again.
void selectMainSetup() { KXAUX_SetSetupFileName(SETUPFILE_DEFAULT); }

void eraseKeys(const char* classKey) {
  selectMainSetup();
  KXAUX_WriteProfileString(kDriversSection, classKey, nullptr);
  KXAUX_WriteProfileString(kDescriptionSection, classKey, nullptr);
  KXAUX_ProfFlush();
}

// Windows' lower-casing of a Windows-1252 text: ASCII and the accented capitals.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    // 0xD7 is the multiplication sign and 0xDF has no capital partner here, so both stay as they
    // are. Example: 0xC3 becomes 0xE3.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
      c = static_cast<char>(u + 0x20);
    }
  }
  return text;
}

}  // namespace

// Test mode returns before `status` is touched. Read mode first fills in the text for a missing
// driver, so `status` can be shown even when the result is false. A null classKey counts as not
// installed.
bool LeStatusDriver(const char* classKey, DriverStatus* status, StatusMode mode) {
  selectMainSetup();
  char value[256] = {};
  if (classKey != nullptr) {
    KXAUX_GetProfileString(kDriversSection, classKey, "", value, sizeof value);
  }
  if (mode == StatusMode::kTest) return value[0] != '\0';
  if (status != nullptr) {
    status->description = "Não Instalado";
    status->moduleFile.clear();
  }
  if (value[0] == '\0') return false;
  if (status != nullptr) {
    char description[81] = {};
    KXAUX_GetProfileString(kDescriptionSection, classKey, "Sem Descrição", description,
                           sizeof description);
    status->description = description;
    status->moduleFile = lowerCase(KXDRV_ModuleFileName(value).value_or(std::string()));
  }
  return true;
}

// The result tells only whether the module could be opened; its answer to DM_INSTALL is not looked
// at. A null description or module file is written as an empty text.
std::int32_t InstalaDriver(const char* classKey, const char* description, const char* moduleFile) {
  if (classKey == nullptr) return 0;
  selectMainSetup();
  KXAUX_WriteProfileString(kDriversSection, classKey, moduleFile != nullptr ? moduleFile : "");
  KXAUX_WriteProfileString(kDescriptionSection, classKey,
                           description != nullptr ? description : "");
  KXAUX_ProfFlush();
  const std::int32_t handle = KXDRV_OpenDriver(classKey, 0);
  if (handle == 0) {
    eraseKeys(classKey);
    return 0;
  }
  KXDRV_SendDriverMessage(handle, DM_INSTALL, 0, 0);
  KXDRV_CloseDriver(handle);
  return 1;
}

// A module that cannot be opened does not stop the removal: it misses DM_REMOVE, but the keys
// still go.
std::int32_t RemoveDriver(const char* classKey) {
  if (classKey == nullptr) return 1;
  if (const std::int32_t handle = KXDRV_OpenDriver(classKey, 0); handle != 0) {
    KXDRV_SendDriverMessage(handle, DM_REMOVE, 0, 0);
    KXDRV_CloseDriver(handle);
  }
  eraseKeys(classKey);
  return 1;
}

// A null classKey gives 0, because KXDRV_OpenDriver refuses it.
std::int32_t ConfiguraDriver(kx::platform::WindowHandle parent, const char* classKey) {
  const std::int32_t handle = KXDRV_OpenDriver(classKey, 0);
  if (handle == 0) return 0;
  KXDRV_SendDriverMessage(handle, DM_CONFIGURE, reinterpret_cast<DRVPARAM>(parent), 0);
  KXDRV_CloseDriver(handle);
  return 1;
}

std::int32_t AlteraDriver(const char* classKey, std::uint32_t n,
                          kx::platform::WindowHandle parent) {
  DriverEntry entry;
  // This also turns away a null classKey, so the calls below get a real one.
  if (!LeEntradaInf(n, classKey, &entry)) return 0;
  // The working driver goes only once the new file is known to be a module.
  if (!KXDRV_ProbeModule(entry.moduleFile)) return 0;
  if (LeStatusDriver(classKey, nullptr, StatusMode::kTest)) RemoveDriver(classKey);
  if (InstalaDriver(classKey, entry.description.c_str(), entry.moduleFile.c_str()) == 0) return 0;
  // The result is ignored: the driver counts as installed even if it could not be opened for
  // configuring.
  ConfiguraDriver(parent, classKey);
  return 1;
}

}  // namespace kx::devsetup
