// kxdrv.inf, the list of installable drivers.
#include <cstdio>

#include "kx/devsetup/driver_manager.h"
#include "kx/devsetup/driver_ops.h"
#include "kx/kxaux/profile.h"

namespace kx::devsetup {

// The length is tested on the joined path: 255 characters pass and 256 give an empty text. An
// empty directory, unlike a null one, gives "\kxdrv.inf".
std::string MontaCaminhoInf(const char* directory, const char* fileName) {
  std::string path;
  if (directory != nullptr) {
    path = directory;
  } else {
    char folder[256] = {};
    KXAUX_GetPath(PATH_PROGRAM, folder);
    path = folder;
  }
  if (path.empty() || path.back() != '\\') path += '\\';
  path += fileName != nullptr ? fileName : kDriverListFile;
  if (path.size() > kMaxPathLength) return {};
  return path;
}

// Leaves kxdrv.inf selected as the setup file, so code that needs the main one must select it
// again. A module name that does not fit still returns true, with moduleFile empty, so a loop over
// the entries goes on past it.
bool LeEntradaInf(std::uint32_t n, const char* classKey, DriverEntry* entry,
                  const char* directory) {
  if (classKey == nullptr) return false;
  const std::string path = MontaCaminhoInf(directory, nullptr);
  if (path.empty() || KXAUX_SetSetupFileName(path.c_str()) == 0) return false;
  char key[16] = {};
  std::snprintf(key, sizeof key, "%03u", static_cast<unsigned>(n + 1));
  char value[128] = {};
  KXAUX_GetProfileString(classKey, key, "", value, sizeof value);
  if (value[0] == '\0') return false;
  if (entry != nullptr) {
    const std::string_view text(value);
    const auto comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    // Only the first comma divides: "libpos.dll,Gaveta POS" gives "Gaveta POS" and pos.d32.
    // Without a comma the whole text serves as both.
    entry->description =
        std::string(comma == std::string_view::npos ? text : text.substr(comma + 1));
    entry->moduleFile = KXDRV_ModuleFileName(name).value_or(std::string());
  }
  return true;
}

}  // namespace kx::devsetup
